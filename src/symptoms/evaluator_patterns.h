// The evaluation patterns many kinds share, written once. Each works on the slot's own working
// values (passed by reference) and returns a level 0..255; cycle thread only.
#pragma once

#include <cmath>

namespace tarvolin {

// A level truncated toward zero into 0..255, as every level becomes an integer.
inline float TruncLevel(float x) {
    if (!(x > 0.0f))
        return 0.0f;
    if (x >= 255.0f)
        return 255.0f;
    return std::trunc(x);
}

// Pulse with hold: a trigger sets the hold counter to `holdCycles` (usually setting2 + 1); every
// cycle the counter is above 0 it counts down and the level is 255, otherwise `offLevel`.
inline float PulseWithHold(bool trigger, float& hold, float holdCycles, float offLevel = 0.0f) {
    if (trigger)
        hold = holdCycles;
    if (hold > 0.0f) {
        hold -= 1.0f;
        return 255.0f;
    }
    return offLevel;
}

// Peak hold: a value at or above the held peak becomes the peak for `holdCycles` cycles (setting2,
// or 5 for Tone Detector); while held the level is the peak, afterwards the peak is dropped and
// the level is the value itself.
inline float PeakHold(float x, float& peak, float& hold, float holdCycles) {
    if (x >= peak) {
        peak = x;
        hold = holdCycles;
    }
    if (hold > 0.0f) {
        hold -= 1.0f;
        return peak;
    }
    peak = 0.0f;
    return x;
}

// Envelope trigger of the beat kinds: a value above both the envelope and the threshold lifts
// the envelope and starts a hold of 2 x setting2 + 1 cycles, of which the first setting2 + 1 give
// 255; with the hold run out the envelope sinks toward the beat average.
inline float EnvelopeTrigger(float x, float threshold, float setting2, float beatAvg, float& env,
                             float& hold) {
    if (env < x && threshold < x) {
        env = (3.0f * x + env) / 4.0f;
        hold = 2.0f * setting2 + 1.0f;
    }
    if (hold < 1.0f)
        env = (15.0f * env + beatAvg) / 16.0f;
    const float level = hold <= setting2 ? 0.0f : 255.0f;
    if (hold > 0.0f)
        hold -= 1.0f;
    return level;
}

}  // namespace tarvolin
