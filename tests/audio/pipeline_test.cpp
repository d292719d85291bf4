// The whole analysis on small generated signals, cycle by cycle in simulated time: a click train
// at 120 BPM must give Beat Detection II pulses 25 cycles apart at 20 ms and let BPM II and
// BPM III settle at 120 BPM; silence must give no pulse at all.
#include <vector>

#include <gtest/gtest.h>

#include "audio/support/analysis_rig.h"
#include "symptoms/evaluator_table.h"

namespace tarvolin {
namespace {

using testing::AnalysisRig;
using testing::BlockAtCycle;
using testing::MakeSlot;

struct RenderResult {
    std::vector<int> beat2Onsets;  // cycles where Beat Detection II went from 0 to 255
    std::vector<float> bpm3Quality;
    std::vector<int> bpm3Tempo;
    std::vector<int> bpm2Levels;
    int pulses = 0;  // cycles at 255 of any beat or tempo slot
};

RenderResult Render(const std::vector<std::int16_t>& audio, int periodMs, int cycles) {
    AnalysisRig rig(periodMs);
    std::vector<SymptomSlot> slots = {
        MakeSlot(1, 102, 5),  MakeSlot(0, 102, 3), MakeSlot(2, 102, 5), MakeSlot(30, 102, 5),
        MakeSlot(34, 102, 5), MakeSlot(32, 0, 5),  MakeSlot(46, 0, 5)};
    const EvaluatorTable& table = evaluatorTable();
    RenderResult run;
    float previous = 0;
    for (int k = 0; k < cycles; ++k) {
        rig.analyse(BlockAtCycle(audio, k, periodMs));
        for (std::size_t i = 0; i < slots.size(); ++i) {
            auto context = rig.context(static_cast<int>(i) + 1);
            const float level = table[slots[i].kind](slots[i], context);
            if (level == 255.0f)
                ++run.pulses;
            if (i == 0) {
                if (level == 255.0f && previous == 0.0f)
                    run.beat2Onsets.push_back(k);
                previous = level;
            }
            if (slots[i].kind == 32)
                run.bpm2Levels.push_back(static_cast<int>(level));
        }
        run.bpm3Quality.push_back(rig.shared.tempo.bpm3.quality);
        run.bpm3Tempo.push_back(rig.shared.tempo.bpm3.tempoBpm);
        rig.finishCycle();
    }
    return run;
}

TEST(Pipeline, ClickTrainAt120BpmGivesBeatPulses25CyclesApart) {
    // Click i starts at 0.5 s x i, the time of cycle 25 i. The analysis sees whole 512-sample
    // blocks, so the pulse starts in the first or second cycle after the click, whichever first
    // sees enough of it; which one it is changes from click to click because 25 cycles are not
    // a whole number of blocks. No click may be missed, doubled or drift further.
    const auto audio = testing::ClickTrain(30.0, 120.0, 50.0, 100.0);
    const RenderResult run = Render(audio, 20, 1500);
    ASSERT_EQ(run.beat2Onsets.size(), 60u);
    int exact = 0;
    for (std::size_t i = 0; i < run.beat2Onsets.size(); ++i) {
        const int delay = run.beat2Onsets[i] - 25 * static_cast<int>(i);
        EXPECT_TRUE(delay == 1 || delay == 2) << "click " << i << " onset " << run.beat2Onsets[i];
        if (i > 0)
            exact += run.beat2Onsets[i] - run.beat2Onsets[i - 1] == 25;
    }
    EXPECT_GT(exact, 0);
}

TEST(Pipeline, Bpm3SettlesAt120WithRisingQuality) {
    const auto audio = testing::ClickTrain(60.0, 120.0);
    const RenderResult run = Render(audio, 20, 3000);
    for (int k = 1000; k < 3000; ++k)
        ASSERT_EQ(run.bpm3Tempo[k], 120) << "cycle " << k;
    EXPECT_GT(run.bpm3Quality[1000], 0.0f);
    EXPECT_GT(run.bpm3Quality[2000], run.bpm3Quality[1000]);
    EXPECT_GT(run.bpm3Quality[2999], run.bpm3Quality[2000]);
}

TEST(Pipeline, Bpm2FindsTheRegularSpacing) {
    const auto audio = testing::ClickTrain(30.0, 120.0);
    AnalysisRig rig(20);
    SymptomSlot slot = MakeSlot(32, 0, 5);
    int beats = 0;
    for (int k = 0; k < 1500; ++k) {
        rig.analyse(BlockAtCycle(audio, k, 20));
        auto context = rig.context();
        if (evaluatorTable()[32](slot, context) == 255.0f && k > 600)
            ++beats;
        rig.finishCycle();
    }
    EXPECT_EQ(rig.shared.tempo.bpm2.bestLag, 25);
    EXPECT_FLOAT_EQ(rig.shared.tempo.bpm2.tempo, 120.0f);
    EXPECT_GT(rig.shared.tempo.bpm2.bestScore, 3);
    EXPECT_GT(beats, 0);
}

TEST(Pipeline, SilenceGivesNoPulse) {
    const std::vector<std::int16_t> silence(22050 * 10, 0);
    for (int period : {20, 30}) {
        const RenderResult run = Render(silence, period, 10000 / period);
        EXPECT_EQ(run.pulses, 0) << period;
        EXPECT_TRUE(run.beat2Onsets.empty());
    }
}

}  // namespace
}  // namespace tarvolin
