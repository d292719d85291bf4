#include "symptoms/evaluator_patterns.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin {
namespace {

TEST(EvaluatorPatterns, PulseWithHoldLastsItsHoldAndRestartsOnATrigger) {
    float hold = 0.0f;
    const std::vector<bool> triggers = {true, false, false, false, false, true, false, true, false};
    const std::vector<float> expected = {255, 255, 255, 0, 0, 255, 255, 255, 255};
    std::vector<float> levels;
    for (bool t : triggers)
        levels.push_back(PulseWithHold(t, hold, 3.0f));
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(PulseWithHold(false, hold, 3.0f, 40.0f), 255.0f);
    EXPECT_EQ(PulseWithHold(false, hold, 3.0f, 40.0f), 40.0f);  // the kind's own off level
}

TEST(EvaluatorPatterns, PeakHoldKeepsThePeakForItsHoldThenFollowsTheValue) {
    float peak = 0.0f, hold = 0.0f;
    const std::vector<float> xs = {100, 50, 120, 60, 40, 30, 35};
    // 120 renews the hold; after it runs out the peak is dropped and the next value takes over.
    const std::vector<float> expected = {100, 100, 120, 120, 40, 30, 35};
    std::vector<float> levels;
    for (float x : xs)
        levels.push_back(PeakHold(x, peak, hold, 2.0f));
    EXPECT_EQ(levels, expected);
}

TEST(EvaluatorPatterns, EnvelopeTriggerGivesSetting2PlusOneCyclesAndThenDecays) {
    float env = 0.0f, hold = 0.0f;
    const float threshold = 50.0f, setting2 = 2.0f, beatAvg = 0.0f;
    std::vector<float> levels;
    const std::vector<float> xs = {100, 0, 0, 0, 0, 0};
    for (float x : xs)
        levels.push_back(EnvelopeTrigger(x, threshold, setting2, beatAvg, env, hold));
    EXPECT_EQ(levels, (std::vector<float>{255, 255, 255, 0, 0, 0}));
    EXPECT_FLOAT_EQ(env, 75.0f * 15.0f / 16.0f);  // decays only once the hold has run out

    // Below the envelope, or not above the threshold, nothing triggers.
    EXPECT_EQ(EnvelopeTrigger(70.0f, threshold, setting2, beatAvg, env, hold), 0.0f);
    env = 10.0f;
    EXPECT_EQ(EnvelopeTrigger(50.0f, threshold, setting2, beatAvg, env, hold), 0.0f);
    EXPECT_EQ(EnvelopeTrigger(51.0f, threshold, setting2, beatAvg, env, hold), 255.0f);
}

TEST(EvaluatorPatterns, LevelsTruncateIntoTheByteRange) {
    const std::pair<float, float> cases[] = {
        {-3.0f, 0.0f}, {0.9f, 0.0f}, {127.99f, 127.0f}, {255.0f, 255.0f}, {1e9f, 255.0f}};
    for (const auto& [x, level] : cases)
        EXPECT_EQ(TruncLevel(x), level) << x;
}

}  // namespace
}  // namespace tarvolin
