// What the sound-server tests measure in a captured block: how loud one tone is in it, and its
// peak.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/wave_capture.h"

namespace tarvolin::testing {

// Magnitude of one frequency in a block (Goertzel), normalised to the sine amplitude.
inline double toneAmplitude(const AudioBlock& block, double hz) {
    const double w = 2.0 * M_PI * hz / kCaptureRate;
    double s1 = 0, s2 = 0;
    for (std::int16_t x : block) {
        const double s = x + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / block.size();
}

inline int peak(const AudioBlock& block) {
    int p = 0;
    for (std::int16_t x : block)
        p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

}  // namespace tarvolin::testing
