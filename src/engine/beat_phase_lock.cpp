#include "engine/beat_phase_lock.h"

#include <algorithm>
#include <cmath>

namespace tarvolin {

namespace {

// Of the phase error, this share is corrected over the following cycles.
constexpr double kProportional = 0.6;
// Of a new measurement of the drift, this share is taken.
constexpr double kDriftWeight = 0.5;
// The phase is held over one beat when its drift takes at most this share of the largest shift,
// else over as few beats as keep it within (fast tempos about half a period off the grid).
constexpr double kRoomForDrift = 0.98;
constexpr int kMaxBeats = 4;
constexpr double kClearOfHalfPeriod = 0.4;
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
    beatKnown_ = false;
    beats_ = 1;
    skipped_ = 0;
}

void BeatPhaseLock::chooseBeats(double periodNs, double mostNs) {
    // The fewest beats whose drift together the deadlines can follow, with room to correct.
    for (int beats = 1; beats <= kMaxBeats; ++beats) {
        const double together = wrapped(beats * beatDriftNs_, periodNs);
        const double perCycle = -together / (beats * beatCycles_);
        // Several beats' drift is taken afresh from one beat's: near half a period its sign
        // would flip from beat to beat.
        const bool clear = beats == 1 || std::fabs(together) <= kClearOfHalfPeriod * periodNs;
        if (clear && std::fabs(perCycle) <= kRoomForDrift * mostNs) {
            beats_ = beats;
            driftNs_ = perCycle;
            return;
        }
    }
    beats_ = 1;
    driftNs_ = std::clamp(-beatDriftNs_ / beatCycles_, -mostNs, mostNs);
}

double BeatPhaseLock::phaseError(double ageNs, double periodNs, double mostNs) const {
    // A phase is only defined up to whole periods: the nearer way round, unless the drift leaves
    // so little room that way that the other is quicker (30 ms cycles at 128 BPM spend 0.72 of
    // their 0.75 ms on the drift).
    const double error = wrapped(ageNs - static_cast<double>(targetNs_), periodNs);
    const double other = error > 0 ? error - periodNs : error + periodNs;
    const double roomEarlier = std::max(mostNs + driftNs_, 1.0);
    const double roomLater = std::max(mostNs - driftNs_, 1.0);
    const auto time = [&](double e) { return std::fabs(e) / (e > 0 ? roomEarlier : roomLater); };
    return time(other) < time(error) ? other : error;
}

std::int64_t BeatPhaseLock::cycle(Sighting sighting, std::int64_t ageNs, std::int64_t periodNs) {
    const auto maxShift = static_cast<double>(maxShiftNs(periodNs));
    const auto period = static_cast<double>(periodNs);
    ++cyclesSinceOnset_;
    quietNs_ += periodNs;
    if (sighting == Sighting::Onset) {
        const auto age = static_cast<double>(ageNs);
        // How far the beat moved against the cycles since the previous onset, besides what the
        // deadlines moved: the tempo's drift against the grid, the same every beat up to whole
        // periods. Of the values a period apart, the one nearest to what was learnt.
        if (knownAge_ && cyclesSinceOnset_ <= kMaxLearningCycles) {
            const double observed = age - lastAgeNs_ - movedSinceOnsetNs_;
            const double natural = beatKnown_
                                       ? beatDriftNs_ + wrapped(observed - beatDriftNs_, period)
                                       : wrapped(observed, period);
            const auto cycles = static_cast<double>(cyclesSinceOnset_);
            beatDriftNs_ =
                beatKnown_ ? beatDriftNs_ + kDriftWeight * (natural - beatDriftNs_) : natural;
            beatCycles_ = beatKnown_ ? beatCycles_ + kDriftWeight * (cycles - beatCycles_) : cycles;
            beatKnown_ = true;
            chooseBeats(period, maxShift);
        }
        // Positive: the onset waited too long, the cycles must come earlier. When the phase
        // holds only over several beats, the beats between keep whatever phase they fall on.
        if (skipped_ > 0) {
            --skipped_;
        } else {
            correctionNs_ = -kProportional * phaseError(age, period, maxShift);
            skipped_ = beats_ - 1;
        }
        lastAgeNs_ = age;
        knownAge_ = true;
    } else if (sighting == Sighting::Late) {
        // It waited at least the whole analysed span: earlier, by a quarter period a beat, until
        // the onsets fall inside the analysed samples again.
        correctionNs_ = -period / 4;
        knownAge_ = false;
        skipped_ = 0;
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
