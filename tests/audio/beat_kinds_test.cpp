// The beat kinds driven cycle by cycle with chosen analysis values: pulse lengths, envelope
// decay, clamps, carrier choice and the strobe enablers' windows.
#include <vector>

#include <gtest/gtest.h>

#include "audio/debug_info.h"
#include "audio/support/analysis_rig.h"
#include "symptoms/beat_detectors.h"
#include "symptoms/evaluator_table.h"

namespace tarvolin {
namespace {

using testing::MakeSlot;

// Evaluators with an analysis state and spectra set by hand.
class BeatKinds : public ::testing::Test {
protected:
    BeatKinds() {
        context.analysis = &state;
        context.spectrum = &spectrum;
        context.prevSpectrum = &prevSpectrum;
        context.spectrumSnapshot = &snapshot;
    }
    // Levels of `evaluate` over one cycle per entry of `beats`.
    std::vector<int> Run(Evaluator evaluate, SymptomSlot& slot, const std::vector<float>& beats) {
        std::vector<int> levels;
        for (float b : beats) {
            state.beat = b;
            levels.push_back(static_cast<int>(evaluate(slot, context)));
            EXPECT_EQ(slot.output(), static_cast<float>(levels.back()));
        }
        return levels;
    }

    AnalysisState state;
    SpectrumBins spectrum{}, prevSpectrum{}, snapshot{};
    EvaluationContext context;
};

TEST_F(BeatKinds, RegisteredUnderTheirCodes) {
    const EvaluatorTable& table = evaluatorTable();
    EXPECT_EQ(table[0], &EvaluateBeatDetection1);
    EXPECT_EQ(table[1], &EvaluateBeatDetection2);
    EXPECT_EQ(table[2], &EvaluateBeatDetection3);
    EXPECT_EQ(table[19], &EvaluateDynamicRange);
    EXPECT_EQ(table[20], &EvaluateStroboEnabler);
    EXPECT_EQ(table[30], &EvaluateBeatDetection4);
    EXPECT_EQ(table[31], &EvaluateStroboEnablerStyler);
    EXPECT_EQ(table[34], &EvaluateRiseDetect);
}

TEST_F(BeatKinds, BeatDetection1HoldsForSetting2PlusOneCycles) {
    SymptomSlot slot = MakeSlot(0, 100, 3);
    // beat / 1.5 = 100 reaches the threshold exactly; 149.9 / 1.5 does not.
    EXPECT_EQ(Run(EvaluateBeatDetection1, slot, {150, 0, 0, 0, 0, 149.9f}),
              (std::vector<int>{255, 255, 255, 255, 0, 0}));
}

TEST_F(BeatKinds, BeatDetection2PulseThenBlockedThenDecay) {
    SymptomSlot slot = MakeSlot(1, 50, 2);
    state.beatAvg = 10;
    // A trigger: 3 cycles of 255, then 2 of 0 during which the envelope cannot decay.
    EXPECT_EQ(Run(EvaluateBeatDetection2, slot, {200, 0, 0, 0, 0}),
              (std::vector<int>{255, 255, 255, 0, 0}));
    EXPECT_FLOAT_EQ(slot.params[kW4], 150.0f);  // (3 x 200 + 0) / 4, undecayed
    EXPECT_EQ(slot.params[kW7], 0.0f);
    // Then it decays by (15 env + beatAvg) / 16 per cycle.
    Run(EvaluateBeatDetection2, slot, {0});
    EXPECT_FLOAT_EQ(slot.params[kW4], (15 * 150.0f + 10) / 16);
    // Re-triggers only above both the envelope and the threshold.
    const float env = slot.params[kW4];
    EXPECT_EQ(Run(EvaluateBeatDetection2, slot, {env - 1}), (std::vector<int>{0}));
    EXPECT_EQ(Run(EvaluateBeatDetection2, slot, {env + 5}), (std::vector<int>{255}));
}

TEST_F(BeatKinds, BeatDetection2ClampsTheInputOnlyForOrdinaryBeatAverages) {
    struct Case {
        float beatAvg;
        float envelope;
    };
    for (Case c : {Case{199.9f, 255.0f * 3 / 4}, Case{200.0f, 1000.0f * 3 / 4}}) {
        SymptomSlot slot = MakeSlot(1, 50, 2);
        state.beatAvg = c.beatAvg;
        Run(EvaluateBeatDetection2, slot, {1000});
        EXPECT_FLOAT_EQ(slot.params[kW4], c.envelope) << c.beatAvg;
    }
}

TEST_F(BeatKinds, BeatDetection3UsesThePeakOfThisAndThePreviousSpectrum) {
    SymptomSlot slot = MakeSlot(2, 50, 0);
    spectrum[1] = 0.5f;
    prevSpectrum[2] = 0.6f;
    spectrum[2] = 0.1f;
    spectrum[5] = 5.0f;  // outside bins 1..4
    EXPECT_EQ(EvaluateBeatDetection3(slot, context), 255.0f);
    EXPECT_FLOAT_EQ(slot.params[kW4], 3 * 120 * (0.25f + 0.36f) / 4);
}

TEST_F(BeatKinds, RiseDetectIgnoresASteadyToneAndFiresOnANewOne) {
    testing::AnalysisRig rig;
    rig.analysis.settings().maxGain = -1;  // a steady gain, so the spectrum stays the same
    SymptomSlot slot = MakeSlot(34, 20, 0);
    const auto tone = testing::SineBlock(1000.0, 15000);
    for (int i = 0; i < 30; ++i) {
        rig.analyse(tone);
        auto c = rig.context();
        const float level = EvaluateRiseDetect(slot, c);
        if (i > 0) {
            EXPECT_EQ(level, 0.0f) << "cycle " << i;
        }
        rig.finishCycle();
    }
    // The first cycle rose from silence; a louder tone rises again.
    rig.analyse(testing::SineBlock(1000.0, 30000));
    auto c = rig.context();
    EXPECT_EQ(EvaluateRiseDetect(slot, c), 255.0f);
}

TEST_F(BeatKinds, BeatDetection4FollowsTheStrongestLowBinOnABroadbandBeat) {
    SymptomSlot slot = MakeSlot(30, 20, 2);
    slot.params[kW6] = 10;
    spectrum[4] = 0.5f;
    spectrum[6] = 0.5f;  // a tie: the lower bin wins
    state.beat = 100;
    EXPECT_EQ(EvaluateBeatDetection4(slot, context), 255.0f);
    EXPECT_EQ(slot.params[kW6], 4.0f);
    // hold was 0 < setting2, so the envelope takes the new carrier's energy.
    EXPECT_FLOAT_EQ(slot.params[kW4], 5 * 300 * (0.25f + 0.0f) / 6);

    // Without a broadband beat, the carrier keeps listening to bins 4 and 5.
    SymptomSlot quiet = MakeSlot(30, 20, 2);
    quiet.params[kW6] = 4;
    state.beat = 0;
    spectrum = {};
    spectrum[5] = 0.4f;
    EXPECT_EQ(EvaluateBeatDetection4(quiet, context), 255.0f);
    EXPECT_FLOAT_EQ(quiet.params[kW4], 3 * 300 * 0.16f / 4);

    // A carrier of 0 (a new slot) or out of range reads bins 1 and 2 or 254 and 255.
    SymptomSlot fresh = MakeSlot(30, 1000, 2);
    fresh.params[kW6] = 400;
    EvaluateBeatDetection4(fresh, context);
    EXPECT_EQ(fresh.params[kW6], 254.0f);
}

TEST_F(BeatKinds, DynamicRangeSamplesTheBeatAboveTheMidsAtPeaks) {
    DebugInfoRows rows;
    rows.setOpen(true);
    context.debugRows = &rows;
    SymptomSlot slot = MakeSlot(19, 0, 2);
    state.midAvg = 40;
    state.beatAvg = 10;
    EXPECT_FLOAT_EQ(EvaluateDynamicRange(slot, context), 0.0f);  // beat 0: no peak
    state.beat = 150;
    EXPECT_FLOAT_EQ(EvaluateDynamicRange(slot, context), 110.0f / 11);
    EXPECT_EQ(rows.rowText(kDebugRowDynamicRange), "Dynamic Range: 10.000  (0.0, 10.0)");
    // Below the envelope the stored output is only kept, clamped to 0..255.
    state.beat = 20;
    EXPECT_FLOAT_EQ(EvaluateDynamicRange(slot, context), 10.0f);
}

TEST_F(BeatKinds, StroboEnablerNeverFiresWhileTheMusicStaysLoud) {
    SymptomSlot slot = MakeSlot(20, 50, 3);
    state.midAvg = 50;
    state.highAvg = 50;
    std::vector<float> loud(400, 120.0f);
    for (int level : Run(EvaluateStroboEnabler, slot, loud))
        ASSERT_EQ(level, 0);
    EXPECT_EQ(slot.params[kW7], 0.0f);
}

TEST_F(BeatKinds, StroboEnablerOpensAfterAQuietStretch) {
    SymptomSlot slot = MakeSlot(20, 50, 3);
    std::vector<float> beats(60, 0.0f);  // quiet counter reaches 60 > 50
    beats.push_back(200.0f);             // above 50 + 40 + lim
    beats.insert(beats.end(), 35, 0.0f);
    const std::vector<int> levels = Run(EvaluateStroboEnabler, slot, beats);
    int on = 0;
    for (int l : levels)
        on += l == 255;
    EXPECT_EQ(on, 30);  // 10 x setting2 cycles
    EXPECT_EQ(levels[59], 0);
    EXPECT_EQ(levels[60], 255);
}

TEST_F(BeatKinds, StroboEnablerStylerSilentDuringTheFirst99Cycles) {
    SymptomSlot slot = MakeSlot(31, 0, 5);
    state.bassAvg = 150;
    state.highAvg = 120;
    state.midAvg = 20;
    state.volumeAvg = 100;
    state.volume = 0;
    state.intensity = 200;
    std::vector<int> levels;
    for (int cycle = 1; cycle <= 101; ++cycle) {
        state.cycleCount = cycle;
        state.beat = cycle % 10 == 1 ? 250.0f : 0.0f;
        levels.push_back(static_cast<int>(EvaluateStroboEnablerStyler(slot, context)));
    }
    for (int i = 0; i < 98; ++i)
        ASSERT_EQ(levels[i], 0) << "cycle " << i + 1;
    EXPECT_EQ(levels[99], 255);  // cycle 100: the enable counter had been running all along
}

}  // namespace
}  // namespace tarvolin
