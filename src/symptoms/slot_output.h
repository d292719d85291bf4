// The output stage of a symptom slot: turns a level into channel values of the working universe,
// from the slot's scene or by playing its chase (crossfade, beat-stepped or timed fades).
#pragma once

#include "scenes/scene_data.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

// Scales `level` (0..255) by the gate `factor`, stores the truncated result as the entry's
// output and writes the entry's scene or chase into `work`. `periodMs` is the cycle period, which
// turns a chase's fade times in seconds into cycles. Cycle thread, with the table locked.
void ApplySlotOutput(SymptomSlot& entry, float level, float factor, DmxUniverse& work,
                     int periodMs);

// The same, playing `chase` instead of the entry's own: the DJ buttons play their chase through
// the player entry without copying it there.
void ApplySlotOutput(SymptomSlot& entry, const ChaseData& chase, float level, float factor,
                     DmxUniverse& work, int periodMs);

// Back to the first column at rest, as when a DJ chase restarts or the scene window starts
// playing. No beat counts as seen yet, as at start-up: a trigger left from the last play would
// make every restart but the run's first start one column earlier.
inline void ResetPlayState(PlayState& state) {
    state.playStep = 1;
    state.playTrigger = 0;
    state.playDuration = 0.0f;
    state.playElapsed = 0.0f;
}

}  // namespace tarvolin
