// Detector state shared by all slots of a kind rather than kept per slot: the tempo trackers, the
// band maxima history of Max Power Detect, the volume rings of Volume Rise/Fall/Continuous. Owned
// by the engine, reached by evaluators through EvaluationContext::shared, cycle thread only.
// Each family adds its own member here.
#pragma once

#include <array>

#include "symptoms/tempo_trackers.h"

namespace tarvolin {

// Max Power Detect: the last three values of each band group (beat + bass, mid, high), oldest
// first. Every Max Power Detect slot shifts them, so two such slots advance them twice a cycle.
struct MaxPowerHistory {
    std::array<std::array<float, 3>, 3> bands{};
};

// Volume Rise, Volume Fall, Volume Continuous: 200 changes of the volume average, written at
// `position` (1..200, 0 before the first write) by every slot of the kind.
struct VolumeChangeRing {
    static constexpr int kSize = 200;
    std::array<float, kSize> changes{};
    int position = 0;
};

// Rise Detect's values for the graph windows: its level (entry 0), 30 x the sum of the rises
// (entry 4) and the rise it triggers on (entry 6). `shown` once a Rise Detect has run.
struct RiseDisplay {
    std::array<float, 10> values{};
    bool shown = false;
};

struct SharedDetectorState {
    MaxPowerHistory maxPower;
    RiseDisplay riseDisplay;
    VolumeChangeRing volumeRise;
    VolumeChangeRing volumeFall;
    VolumeChangeRing volumeContinuous;
    TempoTrackers tempo;  // BPM (experimental), BPM II, BPM III and the Manual BPM values
};

}  // namespace tarvolin
