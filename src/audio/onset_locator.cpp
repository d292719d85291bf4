#include "audio/onset_locator.h"

#include <algorithm>
#include <cmath>

namespace tarvolin {

namespace {

// A kick lives below about 150 Hz; hi-hats and voices must not make an onset.
constexpr float kLowPass = 0.04f;  // one pole at about 140 Hz at 22 050 Hz
// The low band's envelope falls by this factor a sample (a time constant of 500 samples, 23 ms),
// so that it holds across the troughs of a steady bass line.
constexpr float kRelease = 0.998f;
// A slice is an onset when its envelope's energy is this many times the loudest before it.
constexpr float kRise = 4.0f;
// Below this (an amplitude of about 300 over a slice) nothing is an onset.
constexpr float kFloor = 300.0f * 300.0f * OnsetLocator::kSliceSamples;
// A beat level this many times the previous one with no onset inside: the onset came before.
constexpr float kSharpRise = 2.0f;
// One kick, one onset: the next may come a tenth of a second later at the earliest.
constexpr std::int64_t kRefractorySamples = 2205;

}  // namespace

void OnsetLocator::reset() {
    previousBeat_ = 0;
    previousLoudest_ = 0;
    lastOnset_ = -1'000'000;
}

OnsetSighting OnsetLocator::look(const std::int16_t* samples, std::int64_t endIndex, float beat) {
    // Starting at the first sample, not at zero, so the filter does not rise at the start as if
    // a sound began there.
    float y = samples[0];
    for (int i = 0; i < kSamples; ++i) {
        y += kLowPass * (static_cast<float>(samples[i]) - y);
        low_[static_cast<std::size_t>(i)] = y;
    }
    // The envelope starts at the first slice's peak: a sound that was there before these
    // samples does not rise in them.
    float envelope = 0;
    for (int i = 0; i < kSliceSamples; ++i)
        envelope = std::max(envelope, std::fabs(low_[static_cast<std::size_t>(i)]));
    std::array<float, kSlices> energy{};
    for (int s = 0; s < kSlices; ++s) {
        float sum = 0;
        for (int i = s * kSliceSamples; i < (s + 1) * kSliceSamples; ++i) {
            envelope = std::max(std::fabs(low_[static_cast<std::size_t>(i)]), envelope * kRelease);
            sum += envelope * envelope;
        }
        energy[static_cast<std::size_t>(s)] = sum;
    }
    const bool rises = beat > previousBeat_;
    const bool sharp = beat > kSharpRise * previousBeat_;
    previousBeat_ = beat;
    // Loud before this cycle's samples begin counts as loud before the onset (the previous
    // samples overlap these only by a few slices).
    float loudest = previousLoudest_ * 0.5f;
    previousLoudest_ = *std::max_element(energy.begin(), energy.end());
    OnsetSighting sighting;
    if (!rises)
        return sighting;
    const std::int64_t first = endIndex - kSamples;
    for (int s = 1; s < kSlices; ++s) {
        loudest = std::max(loudest, energy[static_cast<std::size_t>(s - 1)]);
        const float e = energy[static_cast<std::size_t>(s)];
        if (e < kFloor || e < kRise * loudest)
            continue;
        // Within the slice, where the sound first reaches a quarter of its peak there.
        float peak = 0;
        for (int i = s * kSliceSamples; i < (s + 1) * kSliceSamples; ++i)
            peak = std::max(peak, std::fabs(low_[static_cast<std::size_t>(i)]));
        int at = s * kSliceSamples;
        while (std::fabs(low_[static_cast<std::size_t>(at)]) < peak / 4)
            ++at;
        if (first + at < lastOnset_ + kRefractorySamples)
            return sighting;
        lastOnset_ = first + at;
        sighting.kind = OnsetSighting::Kind::Inside;
        sighting.position = at;
        return sighting;
    }
    if (sharp && energy[0] >= kFloor && first >= lastOnset_ + kRefractorySamples) {
        lastOnset_ = first;
        sighting.kind = OnsetSighting::Kind::Before;
    }
    return sighting;
}

}  // namespace tarvolin
