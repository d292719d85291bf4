/*
 * Turns 512 raw samples into levels in two steps that share gain_. PrepareAudioBlock scales the
 * block, measures its loudness and fills the spectrum; ComputeBandLevels then combines those bins
 * with the levels left in gain_, so it must follow for the same block. A block is scaled by the
 * reference its predecessors left, because that reference is updated only afterwards. watchInput
 * runs before the band work and can end the cycle, leaving everything in the state but cycleCount
 * as it was.
 */
#include "audio/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/analysis_events.h"
#include "audio/debug_info.h"
#include "platform/input_selector.h"

namespace tarvolin {

namespace {

constexpr float kBassThreshold = 0.03f;
constexpr float kMidThreshold = 0.0225f;
constexpr float kHighThreshold = 0.015f;

// Moves avg by 1/(weight + 1) of its distance to x: weight 150 takes an average of 0 to 1 when x
// is 151.
template <typename T>
T weighted(T avg, T x, T weight) {
    return (avg * weight + x) / (weight + 1);
}

float clampFactor(float f) {
    if (f < 0.2f)
        return 0.2f;
    if (f > 4.0f)
        return 4.0f;
    return f;
}

}  // namespace

void AudioAnalysis::PrepareAudioBlock(const std::int16_t* block, SpectrumBins& spectrum) {
    AudioGainState& g = gain_;
    const int multiply = settings_.inputMultiply.load(std::memory_order_relaxed);
    const int maxGain = settings_.maxGain.load(std::memory_order_relaxed);

    double total = 1.0;
    // The slider acts by its square: position 100 multiplies by 4, 25 by 0.25, and 0 mutes the
    // gained samples.
    if (multiply != 50) {
        const double m = multiply / 50.0;
        total = m * m;
    }
    if (maxGain >= 0) {
        // The correction is softened on both sides of 1: longAvg 3200 gives a = 2, d = 0.333 and a
        // gain of 1.75 instead of 2; 12800 gives a = 0.5 and a gain of 0.625 instead of 0.5.
        const double a = 6400.0 / g.longAvg;
        g.longAvgOut = static_cast<float>(g.longAvg);
        g.autoGainRaw = static_cast<float>(a);
        const double d = a > 1.0 ? (1.0 / a) / 1.5 : a / 1.5;
        double applied = 1.0 + (a - 1.0) / (d + 1.0);
        if (maxGain >= 1 && applied > maxGain)
            applied = maxGain;
        g.autoGain = static_cast<float>(applied);
        total *= applied;
    }

    double sum = 0.0;
    std::int32_t clipped = 0;
    const bool unity = total == 1.0;
    for (int i = 0; i < kAnalysisBlockSamples; ++i) {
        const int s = block[i];
        sum += std::abs(s);
        if (s <= -32767)
            ++clipped;
        g.samples[i] = unity ? s * 1.7 : s * total * 1.7;
    }
    g.clipCount = clipped;
    // Taken from the raw samples, so the gain cannot feed back into its own reference.
    g.meanAbs = sum / kAnalysisBlockSamples;
    g.shortAvg = (g.shortAvg * 10.0 + g.meanAbs) / 11.0;
    // The reference rises fast on loud passages, falls slowly and freezes in silence.
    if (g.shortAvg > g.adaptThreshold) {
        g.longAvg = (g.longAvg * 4000.0 + g.meanAbs) / 4001.0;
        // From longAvg 1000, a block with meanAbs 5001 gives 1001 by the step above; if shortAvg
        // exceeds 1401.4, this second step takes it on to about 1005.
        if (1.4 * g.longAvg < g.shortAvg)
            g.longAvg = (g.longAvg * 1000.0 + g.meanAbs) / 1001.0;
    }

    Fft512(g.samples, g.re, g.im);
    for (int k = 0; k < kAnalysisBins; ++k) {
        spectrum[k] =
            static_cast<float>(std::sqrt(g.re[k] * g.re[k] + g.im[k] * g.im[k]) / 5000000.0);
    }
    g.gainedLevel = static_cast<float>(g.meanAbs * total);
    g.rawLevel = static_cast<float>(g.meanAbs);
}

void AudioAnalysis::chooseReserveInput(bool on) {
    NoSignalWatch& w = watch_;
    w.reserveInputOn.store(on, std::memory_order_relaxed);
    if (!selector_)
        return;
    if (on) {
        selector_->selectRecordInput(w.reserveInput.load(std::memory_order_relaxed));
    } else if (!w.onReserveInput.load(std::memory_order_relaxed)) {
        selector_->selectMainInput();
    }
}

// Advances one of three states per cycle: on the main input it counts quiet cycles, on the reserve
// input it counts towards the next try, and while probing it listens to the main input again.
// onReserveInput stays true when a probe begins. Only a failed probe returns false; the first
// switch to the reserve input returns true.
bool AudioAnalysis::watchInput(float rawLevel) {
    NoSignalWatch& w = watch_;
    if (w.resetRequested.exchange(false, std::memory_order_relaxed)) {
        w.onReserveInput = false;
        w.silentCycles = 0;
    }
    if (w.reserveInputOn.load(std::memory_order_relaxed))
        return true;
    const int reserve = w.reserveInput.load(std::memory_order_relaxed);
    if (reserve < 0)
        return true;
    const float t = static_cast<float>(gain_.adaptThreshold);

    if (w.probing) {
        w.silentCycles += 1;
        // The verdict falls on the third cycle of a probe, which gives the reselected main input
        // time to show in rawLevel.
        if (w.silentCycles > 2) {
            w.probing = false;
            if (rawLevel > 1.2f * t) {
                w.onReserveInput = false;
                if (events_)
                    events_->postFailure({FailureKind::MainInputBack, 1});
            } else {
                if (selector_)
                    selector_->selectRecordInput(reserve);
                w.onReserveInput = true;
                return false;
            }
        }
    } else if (!w.onReserveInput) {
        // With adaptThreshold 370 this is about 481. One cycle at or above it restarts the count,
        // so only unbroken quiet leads to a switch.
        if (rawLevel >= 1.3f * t) {
            w.silentCycles = 0;
        } else {
            w.silentCycles += 1;
        }
        if (w.silentCycles > w.silenceLimit) {
            w.onReserveInput = true;
            w.silentCycles = 0;
            const bool selected = selector_ && selector_->selectRecordInput(reserve);
            if (selected && events_)
                events_->postFailure({FailureKind::ReserveInput, 1});
        }
    } else {
        w.silentCycles += 1;
        // On the reserve input the count is plain time, whatever the level: a limit of 14000
        // starts a probe on cycle 4667.
        if (w.silentCycles > w.silenceLimit / 3) {
            w.silentCycles = 0;
            w.probing = true;
        }
        // Only the first stay on the reserve input after start checks that input itself.
        if (w.firstCheck) {
            if (!(rawLevel < 1.2f * t)) {
                // Either outcome clears firstCheck, so the restart below is not repeated. It comes
                // on the 20th cycle after the switch if the reserve input has stayed quiet too.
                w.firstCheck = false;
            } else if (w.silentCycles > 19) {
                if (selector_)
                    selector_->restartRecording();
                if (events_) {
                    events_->appendStatisticText(" -> opakovan StartRecord()",
                                                 "Oba vstupy nemaji signal.");
                }
                w.firstCheck = false;
            }
        }
    }
    if (w.probing && selector_)
        selector_->selectMainInput();
    return true;
}

bool AudioAnalysis::ComputeBandLevels(const SpectrumBins& spectrum, AnalysisState& state) {
    state.cycleCount += 1;
    if (!watchInput(gain_.rawLevel))
        return false;

    float bass = 0.0f, mid = 0.0f, high = 0.0f;
    // Bin 0, the constant offset, belongs to no band, and neither do bins 250 to 255.
    for (int k = 1; k <= 6; ++k) {
        if (spectrum[k] > kBassThreshold)
            bass += spectrum[k];
    }
    for (int k = 7; k <= 119; ++k) {
        if (spectrum[k] > kMidThreshold)
            mid += spectrum[k];
    }
    for (int k = 120; k <= 249; ++k) {
        if (spectrum[k] > kHighThreshold)
            high += spectrum[k];
    }
    bass *= 60.0f;
    mid *= 18.75f;
    high *= 60.0f;

    // Averaged before the factors are applied, so the equaliser does not chase its own output, and
    // also while it is off, so switching it on finds current averages.
    eqAvg_[0] = weighted(eqAvg_[0], bass, 10000.0f);
    eqAvg_[1] = weighted(eqAvg_[1], mid, 10000.0f);
    eqAvg_[2] = weighted(eqAvg_[2], high, 10000.0f);
    if (settings_.autoEqualizer.load(std::memory_order_relaxed)) {
        const float m = (eqAvg_[1] + eqAvg_[0] + eqAvg_[2]) / 3.0f;
        // Two thirds of each deviation is corrected. With all three averages at 50, high gets 1.0,
        // mid (1.3 - 1) / 1.5 + 1 = 1.2 and bass about 1.13; the clamp bounds the factor of a
        // nearly silent band.
        eqFactors_[2] = clampFactor(((m / eqAvg_[2]) - 1.0f) / 1.5f + 1.0f);
        eqFactors_[1] = clampFactor(((m / eqAvg_[1]) * 1.3f - 1.0f) / 1.5f + 1.0f);
        eqFactors_[0] = clampFactor(((m / eqAvg_[0]) * 1.2f - 1.0f) / 1.5f + 1.0f);
        bass *= eqFactors_[0];
        mid *= eqFactors_[1];
        high *= eqFactors_[2];
    } else {
        eqFactors_ = {1.0f, 1.0f, 1.0f};
    }
    state.bass = bass;
    state.mid = mid;
    state.high = high;
    state.volume = (bass + mid + high) / 3.0f;

    lowBand_[0] = spectrum[1] * (1.0f + 1.0f / 32.0f);
    lowBand_[1] = std::max(spectrum[2], spectrum[3]) * (1.0f + 2.0f / 32.0f);
    float beat = lowBand_[0] > 0.0f ? 300.0f * lowBand_[0] : 0.0f;
    // The scaled beat is compared with the unscaled second band, as the detectors were tuned.
    if (beat < lowBand_[1])
        beat = 300.0f * lowBand_[1];
    state.beat = beat;

    const float intensity = gain_.gainedLevel / 70.0f;
    state.beatAvg = weighted(state.beatAvg, state.beat, 150.0f);
    state.bassAvg = weighted(state.bassAvg, state.bass, 150.0f);
    state.midAvg = weighted(state.midAvg, state.mid, 150.0f);
    state.highAvg = weighted(state.highAvg, state.high, 150.0f);
    state.volumeAvg = weighted(state.volumeAvg, state.volume, 150.0f);
    state.intensityAvg = weighted(state.intensityAvg, intensity, 150.0f);
    state.volumeLongAvg = weighted(state.volumeLongAvg, state.volume, 1000.0f);
    state.intensityLongAvg = weighted(state.intensityLongAvg, intensity, 2000.0f);
    state.intensity = intensity;

    if (debugRows_ && debugRows_->isOpen())
        publishDebugRows(state);
    return true;
}

// The caller has checked that debugRows_ is not null.
void AudioAnalysis::publishDebugRows(const AnalysisState& s) {
    DebugInfoRows& rows = *debugRows_;
    rows.SetDebugRow(0, "volumeAvg", s.volumeAvg);
    rows.SetDebugRow(1, "volAvgLong", s.volumeLongAvg);
    rows.SetDebugRow(2, "intensityAvg", s.intensityAvg);
    rows.SetDebugRow(3, "auto level mul", gain_.gainedLevel);
    rows.SetDebugRow(4, "HighAvg", s.highAvg);
    rows.SetDebugRow(5, "MidAvg", s.midAvg);
    rows.SetDebugRow(6, "BassAvg", s.bassAvg);
    rows.SetDebugRow(7, "BeatAvg", s.beatAvg);
    rows.SetDebugRow(8, "Hig EQ", eqFactors_[2]);
    rows.SetDebugRow(9, "Mid EQ", eqFactors_[1]);
    rows.SetDebugRow(10, "Bas EQ", eqFactors_[0]);
    rows.SetDebugRow(11, "Vol EQ", gain_.autoGain);
}

}  // namespace tarvolin
