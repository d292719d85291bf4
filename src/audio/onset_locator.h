// Finds where in the newest analysed samples a kick began, for the cycle that leans its phase
// onto the beat in low-latency analysis. Cheap enough for every cycle: a one-pole low-pass, its
// envelope and the envelope's energies in eight 64-sample slices, no allocation.
#pragma once

#include <array>
#include <cstdint>

namespace tarvolin {

struct OnsetSighting {
    enum class Kind {
        None,
        // A new onset at `position` of the analysed samples (0 = the oldest).
        Inside,
        // The beat rose sharply but the samples were loud from their start on: the onset lies
        // before them.
        Before,
    };
    Kind kind = Kind::None;
    int position = 0;
};

class OnsetLocator {
public:
    static constexpr int kSamples = 512;
    static constexpr int kSliceSamples = 64;
    static constexpr int kSlices = kSamples / kSliceSamples;

    // Cycle thread, once per cycle: `samples` are the analysed samples, oldest first, the newest
    // of them sample `endIndex - 1` of the recording; `beat` the cycle's beat level. Only a
    // cycle whose beat level rises can hold an onset, and one kick is reported once.
    OnsetSighting look(const std::int16_t* samples, std::int64_t endIndex, float beat);
    void reset();

private:
    float previousBeat_ = 0;
    float previousLoudest_ = 0;  // the loudest slice of the previous cycle's samples
    std::int64_t lastOnset_ = -1'000'000;
    std::array<float, kSamples> low_{};
};

}  // namespace tarvolin
