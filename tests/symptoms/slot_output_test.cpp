#include "symptoms/slot_output.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace tarvolin {
namespace {

constexpr int kPeriod = 20;
constexpr float kEnd = -1.0f;

class SlotOutputTest : public ::testing::Test {
protected:
    SlotOutputTest() { slot.chase.makeEmpty(); }

    void useChase(int flags = 0) {
        slot.params[kModeFlags] = static_cast<float>(kChaseMode | flags);
    }
    void setTimes(std::initializer_list<float> times) {
        slot.chase.times.fill(kEnd);
        int k = 0;
        for (float t : times)
            slot.chase.times[static_cast<std::size_t>(k++)] = t;
    }
    // One cycle into a fresh working universe; returns channel 1.
    int tick(float level, float factor = 1.0f) {
        work.fill(0);
        ApplySlotOutput(slot, level, factor, work, kPeriod);
        return work[0];
    }

    SymptomSlot slot;
    DmxUniverse work{};
};

TEST_F(SlotOutputTest, SceneIsScaledByLevelAndGateAndTruncated) {
    struct Case {
        const char* what;
        int flags;
        float level, factor;
        int expectChannel, expectOutput;
    };
    const Case cases[] = {
        {"full level keeps the value", 0, 255, 1.0f, 128, 255},
        {"128 at level 100 is 50", 0, 100, 1.0f, 50, 100},
        {"the gate scales the level first", 0, 200, 0.5f, 50, 100},
        {"inverted", kInvertedOutput, 100, 1.0f, 204, 100},
        {"level 0 writes nothing", 0, 0, 1.0f, 77, 0},
        {"level 0 with zero output forces 0", kZeroOutputEnable, 0, 1.0f, 0, 0},
        {"zero output and inverted force 255", kZeroOutputEnable | kInvertedOutput, 0, 1.0f, 255,
         0},
        {"a level beyond 255 is cut", 0, 400, 1.0f, 128, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slot.scene.fill(0);
        slot.scene[0] = 128;
        slot.params[kModeFlags] = static_cast<float>(c.flags);
        work.fill(77);
        ApplySlotOutput(slot, c.level, c.factor, work, kPeriod);
        EXPECT_EQ(work[0], c.expectChannel);
        EXPECT_EQ(work[1], 77);  // channels outside the scene are never touched
        EXPECT_EQ(slot.output(), static_cast<float>(c.expectOutput));
    }
}

TEST_F(SlotOutputTest, EveryLevelAndSceneValueFollowsTheFloatFormula) {
    for (int s = 1; s < 256; ++s)
        slot.scene[static_cast<std::size_t>(s - 1)] = static_cast<std::uint8_t>(s);
    for (int flags : {0, kInvertedOutput}) {
        slot.params[kModeFlags] = static_cast<float>(flags);
        for (int v = 1; v < 256; ++v) {
            work.fill(0);
            ApplySlotOutput(slot, static_cast<float>(v), 1.0f, work, kPeriod);
            for (int s = 1; s < 256; ++s) {
                volatile float unit = static_cast<float>(s) / 255.0f;  // computed here, at run time
                float x = unit * static_cast<float>(v);
                if (flags != 0)
                    x = 255.0f - x;
                ASSERT_EQ(work[static_cast<std::size_t>(s - 1)], static_cast<int>(x))
                    << "scene " << s << " level " << v << " flags " << flags;
            }
        }
    }
}

TEST_F(SlotOutputTest, ClosedGateWritesNothingAndClearsTheStepLatch) {
    slot.scene[0] = 255;
    slot.params[kModeFlags] = kZeroOutputEnable;
    slot.playState.playTrigger = 1;
    work.fill(77);
    ApplySlotOutput(slot, 255, 0.0f, work, kPeriod);
    EXPECT_EQ(work[0], 77);
    EXPECT_EQ(slot.output(), 0.0f);
    EXPECT_EQ(slot.playState.playTrigger, 0);

    // A beat-stepped chase whose latch was cleared by the gate advances at the next loud level.
    useChase();
    setTimes({0, 0, 0, 0});
    slot.chase.at(0, 1) = 10;
    slot.chase.at(0, 2) = 20;
    slot.chase.at(0, 3) = 30;
    EXPECT_EQ(tick(200), 20);
    EXPECT_EQ(tick(200), 20);  // held by the latch
    EXPECT_EQ(tick(200, 0.0f), 0);
    EXPECT_EQ(tick(200), 30);
}

TEST_F(SlotOutputTest, CrossfadeChaseMixesItsTwoColumnsByLevel) {
    useChase();
    setTimes({0, 0, 0});
    slot.chase.at(0, 1) = 0;
    slot.chase.at(0, 2) = 200;
    slot.chase.at(1, 1) = 255;
    slot.chase.at(1, 2) = 1;
    const std::pair<float, std::pair<int, int>> cases[] = {
        {128, {100, 127}}, {255, {200, 1}}, {0, {0, 255}}};
    for (const auto& [level, expected] : cases) {
        SCOPED_TRACE(level);
        tick(level);
        EXPECT_EQ(work[0], expected.first);
        EXPECT_EQ(work[1], expected.second);
    }
    EXPECT_EQ(slot.playState.playStep, 1);  // a crossfade never steps

    useChase(kInvertedOutput);  // "Play On Treshold": nothing at level 0
    EXPECT_EQ(tick(0), 0);
    EXPECT_EQ(work[1], 0);
}

TEST_F(SlotOutputTest, BeatSteppedChaseAdvancesOncePerRiseWithHysteresis) {
    useChase();
    setTimes({0, 0, 0, 0});  // three beat-stepped columns, then the end
    for (int k = 1; k <= 3; ++k)
        slot.chase.at(0, k) = static_cast<std::uint8_t>(10 * k);
    const std::pair<float, int> steps[] = {
        {200, 20},  // rise: column 2
        {200, 20},  // still loud: no step
        {125, 20},  // between the thresholds: the latch holds
        {140, 20},  // so this is no new rise
        {119, 20},  // below 120: latch cleared
        {131, 30},  // new rise: column 3
        {0, 30},    // level 0 still shows the column (no "Play On Treshold")
        {200, 10},  // past the end: back to column 1
    };
    for (const auto& [level, expected] : steps) {
        SCOPED_TRACE(level);
        EXPECT_EQ(tick(level), expected);
    }
}

TEST_F(SlotOutputTest, BeatSteppedChaseWithoutEndMarkWrapsAfterTheLastColumn) {
    useChase();
    slot.chase.times.fill(0.0f);
    slot.chase.times[3] = 0.0f;  // not a crossfade: no end mark anywhere
    for (int k = 1; k < kChaseColumns; ++k)
        slot.chase.at(0, k) = static_cast<std::uint8_t>(k);
    std::set<int> seen;
    for (int rise = 0; rise < 21; ++rise) {
        tick(0);
        seen.insert(tick(255));
        ASSERT_LE(slot.playState.playStep, kChaseColumns - 1);
    }
    EXPECT_EQ(seen.size(), 21u);
    EXPECT_EQ(work[0], 1);  // the 21st rise went from column 21 back to column 1
}

// Fades of 0.2 s (10 cycles) into column 2 and 0.1 s (5 cycles) back into column 1.
class TimedChaseTest : public SlotOutputTest {
protected:
    TimedChaseTest() {
        setTimes({0, 0.1f, 0.2f});
        slot.chase.at(0, 1) = 100;
        slot.chase.at(0, 2) = 200;
    }
};

TEST_F(TimedChaseTest, FadesThroughItsColumnsAndBackToTheFirst) {
    useChase();
    EXPECT_EQ(tick(255), 0);  // the start column, then the first fade begins
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(tick(255), 100 + 10 * k) << k;
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(tick(255), 200 - 20 * k) << k;
    EXPECT_EQ(tick(255), 100);
    EXPECT_EQ(tick(255), 110);
}

TEST_F(TimedChaseTest, LowLevelsSlowTheFadeAndLevelZeroStopsIt) {
    useChase();
    tick(255);
    tick(255);
    EXPECT_EQ(tick(255), 110);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(tick(0), 120) << "level 0 holds the fade";
    // A third of the speed: each cycle a third of a step of 10.
    EXPECT_EQ(tick(85), 120);
    EXPECT_EQ(tick(85), 123);
    EXPECT_EQ(tick(85), 126);
}

TEST_F(TimedChaseTest, PlayOnThresholdWritesNothingAtLevelZero) {
    useChase(kInvertedOutput);
    tick(255);
    tick(255);
    EXPECT_EQ(tick(255), 110);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(tick(0), 0);
    EXPECT_EQ(tick(255), 120);  // and did not advance meanwhile

    slot.params[kModeFlags] = kChaseMode | kInvertedOutput | kZeroOutputEnable;
    EXPECT_EQ(tick(0), 130);  // zero output lets it write again, still without advancing
    EXPECT_EQ(tick(0), 130);
}

TEST_F(SlotOutputTest, TimedChaseWithoutEndMarkFadesBackAfterColumn21) {
    useChase();
    slot.chase.times.fill(0.04f);  // two cycles per fade, no end mark anywhere
    for (int k = 0; k < kChaseColumns; ++k)
        slot.chase.at(0, k) = static_cast<std::uint8_t>(10 * k);
    bool wrapped = false;
    int previous = slot.playState.playStep;
    for (int cycle = 0; cycle < 200; ++cycle) {
        tick(255);
        const int step = slot.playState.playStep;
        ASSERT_GE(step, 1);
        ASSERT_LE(step, kChaseColumns);
        if (previous == kChaseColumns && step == 2)
            wrapped = true;
        previous = step;
        ASSERT_LE(work[0], 210);
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(SlotOutputTest, FadeTimeZeroStepsEveryCycleWithoutGarbage) {
    useChase();
    setTimes({0, 1.0f, 0.5f, 0.0f});  // the fade into column 3 takes no time
    slot.chase.at(0, 2) = 50;
    slot.chase.at(0, 3) = 90;
    slot.playState.playStep = 2;
    slot.playState.playElapsed = 1.0f;  // the fade into column 2 is complete
    EXPECT_EQ(tick(255), 50);           // starts the zero-length fade from column 2 to 3
    EXPECT_EQ(slot.playState.playStep, 3);
    EXPECT_EQ(slot.playState.playDelta[0], 0.0f);
}

}  // namespace
}  // namespace tarvolin
