// Band levels, equaliser, beat level, averages, the no-signal watch and the Debug Info rows of
// ComputeBandLevels, fed with spectra set bin by bin.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio/analysis_events.h"
#include "audio/audio_analysis.h"
#include "audio/debug_info.h"
#include "platform/input_selector.h"

namespace tarvolin {
namespace {

struct Levels {
    float bass, mid, high;
};

Levels LevelsOf(const std::vector<std::pair<int, float>>& bins) {
    AudioAnalysis analysis;
    analysis.settings().autoEqualizer = false;
    SpectrumBins spectrum{};
    for (auto [k, v] : bins)
        spectrum[k] = v;
    AnalysisState state;
    analysis.ComputeBandLevels(spectrum, state);
    return {state.bass, state.mid, state.high};
}

struct ThresholdCase {
    const char* name;
    int bin;
    float magnitude;
    Levels expected;
};

class BandThresholds : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(BandThresholds, OnlyBinsAboveTheirBandThresholdCount) {
    const ThresholdCase& c = GetParam();
    const Levels got = LevelsOf({{c.bin, c.magnitude}});
    EXPECT_FLOAT_EQ(got.bass, c.expected.bass);
    EXPECT_FLOAT_EQ(got.mid, c.expected.mid);
    EXPECT_FLOAT_EQ(got.high, c.expected.high);
}

INSTANTIATE_TEST_SUITE_P(
    Bins, BandThresholds,
    ::testing::Values(ThresholdCase{"bass_at_threshold", 3, 0.03f, {0, 0, 0}},
                      ThresholdCase{"bass_above", 3, 0.0301f, {0.0301f * 60, 0, 0}},
                      ThresholdCase{"dc_bin_ignored", 0, 1.0f, {0, 0, 0}},
                      ThresholdCase{"last_bass_bin", 6, 0.5f, {30, 0, 0}},
                      ThresholdCase{"first_mid_bin", 7, 0.5f, {0, 0.5f * 18.75f, 0}},
                      ThresholdCase{"mid_at_threshold", 119, 0.0225f, {0, 0, 0}},
                      ThresholdCase{"mid_above", 119, 0.0226f, {0, 0.0226f * 18.75f, 0}},
                      ThresholdCase{"high_at_threshold", 120, 0.015f, {0, 0, 0}},
                      ThresholdCase{"high_above", 120, 0.0151f, {0, 0, 0.0151f * 60}},
                      ThresholdCase{"last_high_bin", 249, 0.5f, {0, 0, 30}},
                      ThresholdCase{"above_the_bands", 250, 0.5f, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BandLevels, SumsEveryCountedBinOfABand) {
    const Levels got = LevelsOf({{1, 0.1f}, {2, 0.02f}, {5, 0.2f}, {50, 0.1f}, {60, 0.1f}});
    EXPECT_FLOAT_EQ(got.bass, (0.1f + 0.2f) * 60);  // bin 2 is below the threshold
    EXPECT_FLOAT_EQ(got.mid, 0.2f * 18.75f);
}

TEST(Equaliser, EqualAveragesGiveTheFixedBandWeights) {
    AudioAnalysis analysis;  // equaliser on, all three averages start at 50
    SpectrumBins spectrum{};
    spectrum[3] = 0.5f;    // bass 30 before the factor
    spectrum[10] = 0.8f;   // mid 15
    spectrum[130] = 0.5f;  // high 30
    // Keep the averages equal after this cycle's update so the factors are the round ones.
    analysis.setEqualizerAverages(50.0f, 50.0f, 50.0f);
    AnalysisState state;
    analysis.ComputeBandLevels(spectrum, state);
    const float m = (analysis.eqBassAvg() + analysis.eqMidAvg() + analysis.eqHighAvg()) / 3;
    EXPECT_FLOAT_EQ(analysis.highFactor(), (m / analysis.eqHighAvg() - 1) / 1.5f + 1);
    EXPECT_FLOAT_EQ(analysis.midFactor(), (m / analysis.eqMidAvg() * 1.3f - 1) / 1.5f + 1);
    EXPECT_FLOAT_EQ(analysis.bassFactor(), (m / analysis.eqBassAvg() * 1.2f - 1) / 1.5f + 1);
    EXPECT_NEAR(analysis.highFactor(), 1.0f, 0.002f);
    EXPECT_NEAR(analysis.midFactor(), 1.2f, 0.002f);
    EXPECT_NEAR(analysis.bassFactor(), 1.1333f, 0.002f);
    EXPECT_FLOAT_EQ(state.bass, 30.0f * analysis.bassFactor());
    EXPECT_FLOAT_EQ(state.mid, 15.0f * analysis.midFactor());
    EXPECT_FLOAT_EQ(state.high, 30.0f * analysis.highFactor());
    EXPECT_FLOAT_EQ(state.volume, (state.bass + state.mid + state.high) / 3);
}

TEST(Equaliser, FactorsAreLimitedAndOffMeansOne) {
    AudioAnalysis analysis;
    analysis.setEqualizerAverages(1000.0f, 0.01f, 0.01f);
    SpectrumBins spectrum{};
    AnalysisState state;
    analysis.ComputeBandLevels(spectrum, state);
    EXPECT_FLOAT_EQ(analysis.highFactor(), 4.0f);
    EXPECT_FLOAT_EQ(analysis.midFactor(), 4.0f);
    // A band that dominates alone gets at least (1/3 x 1.2 - 1) / 1.5 + 1 = 0.6.
    EXPECT_NEAR(analysis.bassFactor(), 0.6f, 1e-4f);

    analysis.settings().autoEqualizer = false;
    spectrum[3] = 0.5f;
    analysis.ComputeBandLevels(spectrum, state);
    EXPECT_FLOAT_EQ(analysis.bassFactor(), 1.0f);
    EXPECT_FLOAT_EQ(analysis.highFactor(), 1.0f);
    EXPECT_FLOAT_EQ(state.bass, 30.0f);
    // The averages still adapt while the equaliser is off.
    EXPECT_FLOAT_EQ(analysis.eqBassAvg(), ((1000.0f * 10000) / 10001 * 10000 + 30) / 10001);
}

struct BeatCase {
    const char* name;
    float bin1, bin2, bin3;
    float beat;
};

class BeatLevel : public ::testing::TestWithParam<BeatCase> {};

TEST_P(BeatLevel, FromTheTwoLowestOctaveBands) {
    const BeatCase& c = GetParam();
    AudioAnalysis analysis;
    SpectrumBins spectrum{};
    spectrum[1] = c.bin1;
    spectrum[2] = c.bin2;
    spectrum[3] = c.bin3;
    AnalysisState state;
    analysis.ComputeBandLevels(spectrum, state);
    EXPECT_FLOAT_EQ(state.beat, c.beat);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, BeatLevel,
    ::testing::Values(BeatCase{"bin1_only", 0.5f, 0, 0, 154.6875f},
                      BeatCase{"bin2_only", 0, 0.1f, 0, 31.875f},
                      BeatCase{"bin3_larger_than_bin2", 0, 0.05f, 0.1f, 31.875f},
                      // The second band replaces the first only when its unscaled value beats
                      // the scaled first band.
                      BeatCase{"band1_small_against_scaled_band0", 0.1f, 0.2f, 0, 30.9375f},
                      BeatCase{"band1_above_scaled_band0", 0.1f, 40.0f, 0, 12750.0f},
                      BeatCase{"silence", 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Averages, OneCycleFromTheStartValues) {
    AudioAnalysis analysis;
    analysis.settings().autoEqualizer = false;
    analysis.gain().gainedLevel = 700.0f;
    SpectrumBins spectrum{};
    spectrum[1] = 0.5f;   // bass 30, beat 154.6875
    spectrum[20] = 1.6f;  // mid 30
    AnalysisState state;
    ASSERT_TRUE(analysis.ComputeBandLevels(spectrum, state));
    EXPECT_EQ(state.cycleCount, 1);
    EXPECT_FLOAT_EQ(state.volume, 20.0f);
    EXPECT_FLOAT_EQ(state.bassAvg, 30.0f / 151);
    EXPECT_FLOAT_EQ(state.midAvg, 30.0f / 151);
    EXPECT_FLOAT_EQ(state.beatAvg, 154.6875f / 151);
    EXPECT_FLOAT_EQ(state.volumeAvg, 20.0f / 151);
    EXPECT_FLOAT_EQ(state.intensity, 10.0f);
    EXPECT_FLOAT_EQ(state.intensityAvg, 10.0f / 151);
    EXPECT_FLOAT_EQ(state.intensityLongAvg, 10.0f / 2001);
    EXPECT_FLOAT_EQ(state.volumeLongAvg, (100.0f * 1000 + 20) / 1001);
}

// Records what the watch asks of the mixer and what it reports.
class WatchRecorder final : public InputSelector, public AnalysisEvents {
public:
    bool selectRecordInput(int line) override {
        calls.push_back("reserve " + std::to_string(line));
        return selectWorks;
    }
    bool selectMainInput() override {
        calls.push_back("main");
        return true;
    }
    bool restartRecording() override {
        calls.push_back("restart");
        return true;
    }
    void postFailure(FailureReport report) override {
        calls.push_back("post failure " + std::to_string(report.logNumber()) + " " +
                        std::to_string(report.detail));
    }
    void appendStatisticText(const char* first, const char* second) override {
        calls.push_back(std::string("log") + first + "|" + second);
    }
    std::vector<std::string> calls;
    bool selectWorks = true;
};

class NoSignalWatchTest : public ::testing::Test {
protected:
    NoSignalWatchTest() {
        analysis.setInputSelector(&recorder);
        analysis.setEvents(&recorder);
        analysis.gain().adaptThreshold = 600;
        analysis.watch().reserveInput = 2;
        analysis.watch().silenceLimit = 30;
        spectrum[3] = 0.5f;
    }
    // One cycle at raw level `raw`; returns whether band levels were computed.
    bool Cycle(float raw) {
        analysis.gain().rawLevel = raw;
        state.bass = -1;
        const bool full = analysis.ComputeBandLevels(spectrum, state);
        EXPECT_EQ(full, state.bass != -1);
        return full;
    }
    void Cycles(int n, float raw) {
        for (int i = 0; i < n; ++i)
            Cycle(raw);
    }
    std::vector<std::string> TakeCalls() { return std::exchange(recorder.calls, {}); }

    WatchRecorder recorder;
    AudioAnalysis analysis;
    SpectrumBins spectrum{};
    AnalysisState state;
};

TEST_F(NoSignalWatchTest, SwitchesAfterTheSilenceLimitAndProbesTheMainInput) {
    // Just below 1.3 x threshold counts as silence; at it the count restarts.
    Cycles(20, 779.0f);
    Cycle(780.0f);
    EXPECT_EQ(analysis.watch().silentCycles, 0);
    Cycles(30, 0.0f);  // silentCycles 30: not yet beyond the limit
    EXPECT_TRUE(TakeCalls().empty());
    Cycle(0.0f);
    EXPECT_TRUE(analysis.watch().onReserveInput);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"reserve 2", "post failure 4 1"}));

    // On the reserve input with a signal there: the first check is passed, and after
    // silenceLimit / 3 = 10 more cycles the main input is probed for 3 cycles.
    Cycles(10, 900.0f);
    EXPECT_TRUE(TakeCalls().empty());
    Cycle(900.0f);
    EXPECT_TRUE(analysis.watch().probing);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"main"}));
    Cycles(2, 0.0f);
    TakeCalls();
    // Still silent: back to the reserve input, and no band levels in this cycle.
    EXPECT_FALSE(Cycle(700.0f));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"reserve 2"}));
    EXPECT_TRUE(analysis.watch().onReserveInput);
    EXPECT_FALSE(analysis.watch().probing);

    // The silence count goes on from the probe's 3 cycles, so the next probe comes 8 cycles
    // later; it finds the main input alive again (above 1.2 x threshold).
    Cycles(7, 900.0f);
    EXPECT_TRUE(TakeCalls().empty());
    Cycle(900.0f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"main"}));
    Cycles(2, 721.0f);
    TakeCalls();
    EXPECT_TRUE(Cycle(721.0f));
    EXPECT_FALSE(analysis.watch().onReserveInput);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"post failure 5 1"}));
}

TEST_F(NoSignalWatchTest, BothInputsSilentRestartsRecordingOnce) {
    analysis.watch().silenceLimit = 90;  // probing only after 30 cycles on the reserve input
    Cycles(91, 0.0f);
    TakeCalls();
    Cycles(19, 0.0f);
    EXPECT_TRUE(TakeCalls().empty());
    Cycle(0.0f);  // the 20th silent cycle on the reserve input
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{
                  "restart", "log -> opakovan StartRecord()|Oba vstupy nemaji signal."}));
    Cycles(100, 0.0f);
    for (const auto& call : TakeCalls())
        EXPECT_NE(call, "restart");
}

TEST_F(NoSignalWatchTest, StaysOffWhenNotConfiguredOrChosenByHand) {
    analysis.watch().reserveInputOn = true;
    Cycles(100, 0.0f);
    analysis.watch().reserveInputOn = false;
    analysis.watch().reserveInput = -1;
    Cycles(100, 0.0f);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(analysis.watch().onReserveInput);
}

TEST_F(NoSignalWatchTest, AFailedSwitchIsNotReported) {
    recorder.selectWorks = false;
    Cycles(31, 0.0f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"reserve 2"}));
}

TEST_F(NoSignalWatchTest, TheMenuCommandAndTheBoxsCancel) {
    analysis.chooseReserveInput(true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"reserve 2"}));
    Cycles(100, 0.0f);  // chosen by hand: the watch is off
    EXPECT_TRUE(TakeCalls().empty());
    analysis.chooseReserveInput(false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"main"}));

    // Once the watch has switched by itself, unchecking leaves the reserve input in use.
    Cycles(31, 0.0f);
    ASSERT_TRUE(analysis.watch().onReserveInput);
    analysis.chooseReserveInput(true);
    analysis.chooseReserveInput(false);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"reserve 2", "post failure 4 1", "reserve 2"}));

    // Cancel in the no-signal box: back to watching the main input from a count of 0.
    analysis.resetWatch();
    Cycle(0.0f);
    EXPECT_FALSE(analysis.watch().onReserveInput);
    EXPECT_EQ(analysis.watch().silentCycles, 1);
}

TEST(DebugRows, AnalysisPublishesItsTwelveRowsOnlyWhileTheWindowIsOpen) {
    DebugInfoRows rows;
    AudioAnalysis analysis;
    analysis.setDebugRows(&rows);
    SpectrumBins spectrum{};
    AnalysisState state;
    analysis.ComputeBandLevels(spectrum, state);
    EXPECT_EQ(rows.rowText(0), "");

    rows.setOpen(true);
    analysis.ComputeBandLevels(spectrum, state);
    EXPECT_EQ(rows.rowText(1), "volAvgLong: 99.800  (99.8, 99.8)");
    EXPECT_EQ(rows.rowText(3), "auto level mul: 0.000  (0.0, 0.0)");
    EXPECT_EQ(rows.rowText(9).rfind("Mid EQ: 1.2", 0), 0u) << rows.rowText(9);
    EXPECT_EQ(rows.rowText(11), "Vol EQ: 1.000  (1.0, 1.0)");
    EXPECT_EQ(rows.rowText(12), "");
}

}  // namespace
}  // namespace tarvolin
