// The analysis of one sound block per cycle: input gain with automatic volume adjusting, clipping
// count, the 512-point spectrum (PrepareAudioBlock), then the no-signal watch, band levels,
// equaliser and running averages (ComputeBandLevels). Independent of where the block comes from:
// live capture, an audio file or a test all hand in 512 samples.
//
// Threads: prepareAudioBlock and computeBandLevels run on the cycle thread. The settings and the
// "Reserve Audio Input" switch are written by the window thread; they are atomics, and reading the
// previous value for one cycle is harmless.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "audio/analysis_state.h"
#include "audio/fft.h"

namespace tarvolin {

class AnalysisEvents;
class DebugInfoRows;
class InputSelector;

inline constexpr int kAnalysisBlockSamples = 512;
inline constexpr int kAnalysisBins = 256;
using SpectrumBins = std::array<float, kAnalysisBins>;

// The gain settings of the audio settings window, handed over by CycleDisplayUpdate.
struct AudioGainSettings {
    std::atomic<int> inputMultiply{50};  // slider position, 50 = unity
    std::atomic<int> maxGain{0};         // -1 automatic gain off, 0 on without limit, n >= 1 limit
    std::atomic<bool> autoEqualizer{true};
};

// Gain and level fields of the capture side and the published gain values. Cycle thread; the
// published floats are read by the window thread through the cycle's own hand-over.
struct AudioGainState {
    std::array<double, kAnalysisBlockSamples> samples{};  // the gained samples fed to the FFT
    std::array<double, kFftSize> re{};
    std::array<double, kFftSize> im{};
    std::int32_t clipCount = 0;  // samples of this block at -32767 or -32768
    double meanAbs = 0.0;        // raw mean absolute sample value
    double shortAvg = 5000.0;
    double longAvg = 6400.0;  // the reference of the automatic gain
    std::int32_t adaptThreshold = 370;

    float rawLevel = 0.0f;
    float gainedLevel = 0.0f;
    float longAvgOut = 6400.0f;
    float autoGainRaw = 1.0f;
    float autoGain = 1.0f;
};

// The watch that switches to the reserve recording input when the main one stays silent.
struct NoSignalWatch {
    std::atomic<std::int32_t> reserveInput{-1};  // recording-input line, -1 = none
    std::atomic<bool> reserveInputOn{false};     // the user chose the reserve input: watch off
    // Set and cleared by the cycle; the window thread reads it for the "Reserve Audio Input"
    // command.
    std::atomic<bool> onReserveInput{false};
    // Window thread: the cycle clears onReserveInput and silentCycles before its next check.
    std::atomic<bool> resetRequested{false};
    // Cycle thread only.
    bool probing = false;
    std::int32_t silentCycles = 0;
    std::int32_t silenceLimit = 14000;
    bool firstCheck = true;
};

class AudioAnalysis {
public:
    AudioAnalysis() = default;
    AudioAnalysis(const AudioAnalysis&) = delete;
    AudioAnalysis& operator=(const AudioAnalysis&) = delete;

    // Set once before the cycle runs; each may stay null (no mixer, no messages, no window).
    void setInputSelector(InputSelector* selector) { selector_ = selector; }
    void setEvents(AnalysisEvents* events) { events_ = events; }
    void setDebugRows(DebugInfoRows* rows) { debugRows_ = rows; }

    // Window thread: the "Reserve Audio Input" menu command. Checked, the reserve input is
    // selected at once and the watch is off; unchecked, the main input is selected again unless
    // the watch itself has switched to the reserve input.
    void chooseReserveInput(bool on);
    // Window thread: back to watching the main input (the no-signal box's Cancel, which selects
    // the main input itself); the cycle takes the request at its next analysis.
    void resetWatch() { watch_.resetRequested.store(true, std::memory_order_relaxed); }

    AudioGainSettings& settings() { return settings_; }
    NoSignalWatch& watch() { return watch_; }
    AudioGainState& gain() { return gain_; }
    const AudioGainState& gain() const { return gain_; }

    // Cycle thread. Gain, clipping count, raw level and the FFT of `block` (512 samples) into
    // `spectrum` (256 magnitudes).
    void PrepareAudioBlock(const std::int16_t* block, SpectrumBins& spectrum);

    // Cycle thread, after PrepareAudioBlock. Writes every field of `state`. Returns false when it
    // ended early because it switched to the reserve input in this cycle (no band levels then).
    bool ComputeBandLevels(const SpectrumBins& spectrum, AnalysisState& state);

    // Equaliser factors of the last cycle (1 while the equaliser is off) and the two low octave
    // bands the beat level comes from.
    float highFactor() const { return eqFactors_[2]; }
    float midFactor() const { return eqFactors_[1]; }
    float bassFactor() const { return eqFactors_[0]; }
    const std::array<float, 2>& lowBand() const { return lowBand_; }
    float eqBassAvg() const { return eqAvg_[0]; }
    float eqMidAvg() const { return eqAvg_[1]; }
    float eqHighAvg() const { return eqAvg_[2]; }
    // Start values of the equaliser averages, for tests that want a settled equaliser.
    void setEqualizerAverages(float bass, float mid, float high) { eqAvg_ = {bass, mid, high}; }

private:
    // Returns false when ComputeBandLevels must end for this cycle.
    bool watchInput(float rawLevel);
    void publishDebugRows(const AnalysisState& state);

    AudioGainSettings settings_;
    NoSignalWatch watch_;
    AudioGainState gain_;
    std::array<float, 3> eqAvg_{50.0f, 50.0f, 50.0f};   // bass, mid, high
    std::array<float, 3> eqFactors_{1.0f, 1.0f, 1.0f};  // bass, mid, high
    std::array<float, 2> lowBand_{};
    InputSelector* selector_ = nullptr;
    AnalysisEvents* events_ = nullptr;
    DebugInfoRows* debugRows_ = nullptr;
};

}  // namespace tarvolin
