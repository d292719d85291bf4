#include "engine/beat_phase_lock.h"

#include <algorithm>
#include <cmath>

namespace tarvolin {

namespace {

// Of the phase error, this share is corrected over the following cycles.
constexpr double kProportional = 0.6;
// Of a new measurement of the drift, this share is taken.
constexpr double kDriftWeight = 0.5;
// Onsets further apart than this do not tell the drift (a break, a fill): only the phase is
// corrected.
constexpr int kMaxLearningCycles = 100;

// Into [-period/2, period/2): a phase is only defined up to whole cycles.
double wrapped(double ns, double periodNs) {
    double e = std::fmod(ns, periodNs);
    if (e >= periodNs / 2)
        e -= periodNs;
    else if (e < -periodNs / 2)
        e += periodNs;
    return e;
}

}  // namespace

void BeatPhaseLock::reset() {
    driftNs_ = 0;
    correctionNs_ = 0;
    quietNs_ = 0;
    cyclesSinceOnset_ = 0;
    movedSinceOnsetNs_ = 0;
    knownAge_ = false;
    driftKnown_ = false;
}

std::int64_t BeatPhaseLock::cycle(Sighting sighting, std::int64_t ageNs, std::int64_t periodNs) {
    const auto maxShift = static_cast<double>(kMaxShiftNs);
    const auto period = static_cast<double>(periodNs);
    ++cyclesSinceOnset_;
    quietNs_ += periodNs;
    if (sighting == Sighting::Onset) {
        const auto age = static_cast<double>(ageNs);
        // How far the beat moved against the cycles since the previous onset, besides what the
        // deadlines moved: the tempo's drift against the grid. Of the values a whole period
        // apart, the one nearest to what was learnt.
        if (knownAge_ && cyclesSinceOnset_ <= kMaxLearningCycles) {
            const double expected = -driftNs_ * cyclesSinceOnset_;
            const double natural =
                expected + wrapped(age - lastAgeNs_ - movedSinceOnsetNs_ - expected, period);
            const double measured = std::clamp(-natural / cyclesSinceOnset_, -maxShift, maxShift);
            driftNs_ = driftKnown_ ? driftNs_ + kDriftWeight * (measured - driftNs_) : measured;
            driftKnown_ = true;
        }
        // Positive: the onset waited too long, the cycles must come earlier.
        correctionNs_ = -kProportional * wrapped(age - static_cast<double>(targetNs_), period);
        lastAgeNs_ = age;
        knownAge_ = true;
    } else if (sighting == Sighting::Late) {
        // It waited at least the whole analysed span: earlier, by a quarter period a beat, until
        // the onsets fall inside the analysed samples again.
        correctionNs_ = -period / 4;
        knownAge_ = false;
    } else if (quietNs_ >= kQuietNs) {
        reset();
        return 0;
    }
    if (sighting != Sighting::None) {
        cyclesSinceOnset_ = 0;
        movedSinceOnsetNs_ = 0;
        quietNs_ = 0;
    }
    const double shift = std::clamp(driftNs_ + correctionNs_, -maxShift, maxShift);
    correctionNs_ -= shift - driftNs_;
    const std::int64_t moved = std::llround(shift);
    movedSinceOnsetNs_ += static_cast<double>(moved);
    return moved;
}

}  // namespace tarvolin
