// The per-cycle analysis results every symptom evaluator reads, written once per cycle by
// ComputeBandLevels on the cycle thread.
#pragma once

#include <cstdint>

namespace tarvolin {

struct AnalysisState {
    float bass = 0, mid = 0, high = 0;
    float volume = 0;
    float beat = 0;
    float bassAvg = 0, midAvg = 0, highAvg = 0;
    float beatAvg = 0;
    float volumeAvg = 0;
    float intensity = 0;
    float intensityAvg = 0;
    float intensityLongAvg = 0;
    float volumeLongAvg = 100;    // start-up value
    std::int32_t cycleCount = 0;  // 0 at start-up and after the main window's "Reset"
};

}  // namespace tarvolin
