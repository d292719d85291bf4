#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "symptoms/level_kind_fixture.h"

namespace tarvolin {
namespace {

using testing::KindFixture;

TEST(SpecialKinds, SubmasterIsItsSlider) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(27, 77.9f, 5);
    EXPECT_EQ(f.tick(slot), 77);
    EXPECT_EQ(f.tick(slot, 0.5f), 38);
    f.analysis.volume = 255;
    SymptomSlot zero = KindFixture::makeSlot(27, 0, 5);
    EXPECT_EQ(f.tick(zero), 0);
}

TEST(SpecialKinds, PlaySceneLatchesAfterTheStartDelayAndAgainAfterReset) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(24, 50, 2);  // delay 20 cycles, loud at 100
    auto cycle = [&](int count, float volume) {
        f.analysis.cycleCount = count;
        f.analysis.volume = volume;
        return f.tick(slot);
    };
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(cycle(n, 200), 0) << "start delay, cycle " << n;
    EXPECT_EQ(cycle(21, 99), 0);
    EXPECT_EQ(cycle(22, 100), 255);
    EXPECT_EQ(cycle(23, 0), 255) << "latched for the rest of the run";
    EXPECT_EQ(cycle(5000, 0), 255);
    // "Reset" sets the cycle count back to 0: the delay runs again and drops the latch.
    EXPECT_EQ(cycle(1, 0), 0);
    for (int n = 2; n <= 30; ++n)
        EXPECT_EQ(cycle(n, 0), 0) << n;
    EXPECT_EQ(cycle(31, 150), 255);
}

TEST(SpecialKinds, ExternalDmxInFollowsOneReceivedChannel) {
    struct Case {
        float channelIndex, outputLimit;
        int expected;
    };
    const std::vector<Case> cases = {
        {0, 50, 200},  // channel 1
        {1, 50, 100},  // channel 2
        {511, 50, 7},  // channel 512
        {600, 50, 7},  // beyond the universe: the last channel
        {0, 25, 100},  // Output Limit 25 halves
        {0, 0, 0},    {-3, 50, 200},
    };
    for (const auto& c : cases) {
        KindFixture f;
        f.dmxInput[0] = 200;
        f.dmxInput[1] = 100;
        f.dmxInput[511] = 7;
        SymptomSlot slot = KindFixture::makeSlot(48, c.channelIndex, c.outputLimit);
        EXPECT_EQ(f.tick(slot), c.expected) << c.channelIndex << " / " << c.outputLimit;
    }
}

TEST(SpecialKinds, ExternalDmxInWithoutReceivedFrameIsZero) {
    KindFixture f;
    f.context.dmxInput = nullptr;
    SymptomSlot slot = KindFixture::makeSlot(48, 0, 50);
    EXPECT_EQ(f.tick(slot), 0);
}

class SceneMultiplierTest : public ::testing::Test {
protected:
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(49, 10, 25);

    void SetUp() override {
        // Multipliers: ch 1 full, ch 2 half, ch 3 none, ch 4 full.
        slot.scene[0] = 255;
        slot.scene[1] = 128;
        slot.scene[3] = 255;
        f.work[0] = 200;
        f.work[1] = 200;
        f.work[2] = 77;
        f.work[3] = 9;
    }
    std::vector<int> firstFour() const { return {f.work[0], f.work[1], f.work[2], f.work[3]}; }
    float run(float gate) {
        f.context.gateFactor = gate;
        return evaluatorTable()[49](slot, f.context);
    }
};

TEST_F(SceneMultiplierTest, ScalesByItsSceneAndCutsBelowTheThreshold) {
    run(1.0f);
    // 200 x 25 x 128 / 6375 = 100.4; channel 3 untouched; 9 is below the threshold 10.
    EXPECT_EQ(firstFour(), (std::vector<int>{200, 100, 77, 0}));
    EXPECT_FLOAT_EQ(slot.output(), 127.5f);  // Output Multiple 25 x 5.1
}

TEST_F(SceneMultiplierTest, GateFactorAndOutputMultipleScale) {
    slot.params[kSetting2] = 50;
    run(0.5f);
    EXPECT_EQ(firstFour(), (std::vector<int>{200, 100, 77, 0}));
    SetUp();
    run(1.0f);
    EXPECT_EQ(firstFour(), (std::vector<int>{255, 200, 77, 18}));
}

TEST_F(SceneMultiplierTest, ChaseModeUsesColumnZeroOfTheChase) {
    slot.params[kModeFlags] = kChaseMode;
    slot.chase.at(2, 0) = 255;  // only channel 3
    slot.chase.at(0, 1) = 255;  // other columns do not count
    run(1.0f);
    EXPECT_EQ(firstFour(), (std::vector<int>{200, 200, 77, 9}));
}

TEST_F(SceneMultiplierTest, ZeroThresholdKeepsSmallProducts) {
    slot.params[kSetting1] = 0;
    f.work[3] = 1;
    run(1.0f);
    EXPECT_EQ(f.work[3], 1);
}

// The beat and tempo kinds are evaluated by the audio family and checked there.
constexpr int kBeatAndTempoKinds[] = {0, 1, 2, 19, 20, 22, 30, 31, 32, 34, 38, 39, 40, 46};

// Submaster and Scene Multipler included: the cycle treats those two itself, but graphs and
// rendering evaluate every kind alike.
TEST(EvaluatorTable, EveryKindReachesAnEvaluator) {
    const EvaluatorTable& table = evaluatorTable();
    for (int kind = 0; kind < kSymptomKinds; ++kind)
        EXPECT_NE(table[kind], nullptr) << "kind " << kind;
}

TEST(EvaluatorTable, LevelVolumeAndSpecialKindsGiveWholeLevelsWithinRange) {
    // A slot of each kind with the usual sliders, a few cycles on a quiet and then a loud
    // analysis: every level is a whole number 0..255.
    KindFixture f;
    for (int kind = 0; kind < kSymptomKinds; ++kind) {
        const Evaluator evaluate = evaluatorTable()[kind];
        const bool audioFamily =
            std::find(std::begin(kBeatAndTempoKinds), std::end(kBeatAndTempoKinds), kind) !=
            std::end(kBeatAndTempoKinds);
        if (evaluate == nullptr || audioFamily || kind == 33)
            continue;
        SymptomSlot slot = KindFixture::makeSlot(kind, 102, 5);
        for (int i = 0; i < 40; ++i) {
            f.analysis.bass = f.analysis.mid = f.analysis.high = i < 20 ? 0.0f : 250.0f;
            f.analysis.volume = f.analysis.beat = f.analysis.intensity = i < 20 ? 0.0f : 250.0f;
            f.context.gateFactor = 1.0f;
            const float level = evaluate(slot, f.context);
            ASSERT_GE(level, 0.0f) << "kind " << kind;
            ASSERT_LE(level, 255.0f) << "kind " << kind;
            ASSERT_EQ(level, std::trunc(level)) << "kind " << kind;
            slot.output() = level;
        }
    }
}

}  // namespace
}  // namespace tarvolin
