// What an evaluator sees besides its own slot: the analysis of this cycle, the spectra, the
// sound block and the shared detector state. Built by the cycle once per cycle; evaluators run
// on the cycle thread only.
#pragma once

#include <array>
#include <cstdint>

#include "audio/analysis_state.h"
#include "scenes/scene_data.h"

namespace tarvolin {

class DebugInfoRows;
class EngineClock;
struct SharedDetectorState;  // tempo trackers, band histories, volume rings (defined by their
                             // owners)
class TimeReloaderHost;      // opens the next project for a Time Reloader (time_reloader_rule.h)

struct EvaluationContext {
    const AnalysisState* analysis = nullptr;
    const std::array<float, 256>* spectrum = nullptr;           // this cycle
    const std::array<float, 256>* prevSpectrum = nullptr;       // bins 1..254 of the previous cycle
    const std::array<float, 256>* spectrumSnapshot = nullptr;   // whole previous spectrum
    const std::array<std::int16_t, 512>* audioBlock = nullptr;  // the current sound block
    const DmxUniverse* dmxInput = nullptr;                      // the received DMX IN frame
    DmxUniverse* workUniverse = nullptr;                        // Scene Multipler writes it
    EngineClock* clock = nullptr;
    SharedDetectorState* shared = nullptr;
    DebugInfoRows* debugRows = nullptr;  // the Debug Info window's values; may be null
    int periodMs = 20;
    int slotNumber = 0;       // entry 1..54 of the slot being evaluated
    float gateFactor = 1.0f;  // gate factor F of this slot (Scene Multipler, Time Reloader)
    TimeReloaderHost* reloader = nullptr;  // none: a Time Reloader only reports the time reached
};

struct SymptomSlot;

// An evaluator returns the slot's level 0..255 and also writes it into the slot's output.
using Evaluator = float (*)(SymptomSlot& slot, EvaluationContext& context);

}  // namespace tarvolin
