// The timings the cycle counts itself: every cycle, its interval and time, and the frames kept.
#include "engine/cycle_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/processing_tick.h"
#include "engine/support/recording_stages.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

TEST(TimingHistogram, PercentilesToTheStepAndExactExtremes) {
    TimingHistogram h;
    EXPECT_EQ(h.percentileMs(0.5), 0.0);
    for (int i = 0; i < 98; ++i)
        h.record(20.0);
    h.record(25.0);
    h.record(300.0);  // beyond the last step: still the exact maximum
    EXPECT_EQ(h.count(), 100u);
    EXPECT_DOUBLE_EQ(h.minMs(), 20.0);
    EXPECT_DOUBLE_EQ(h.maxMs(), 300.0);
    EXPECT_NEAR(h.percentileMs(0.5), 20.0, TimingHistogram::kStepMs);
    EXPECT_NEAR(h.percentileMs(0.99), 25.0, TimingHistogram::kStepMs);
    EXPECT_DOUBLE_EQ(h.percentileMs(1.0), 300.0);
}

TEST(CycleStatistics, TheCycleCountsEveryCycleItsTimesAndTheFramesItKept) {
    ManualClock clock;
    testing::RecordingStages stages;
    stages.clock = &clock;
    stages.sendMs = 4.0;  // each send takes 4 ms
    clock.setAdvanceOnSleep(true);
    EngineState state;
    CycleStatistics statistics;
    CycleEnvironment env;
    env.clock = &clock;
    env.stages = &stages;
    env.statistics = &statistics;
    // On time, late by 15, on time again, then a burst right after that keeps its frame.
    for (double startMs : {0.0, 20.0, 55.0, 60.0, 64.5, 80.0}) {
        clock.setNanoseconds(static_cast<std::int64_t>(startMs * 1e6));
        ProcessingTick(state, env);
    }
    state.paused.store(true);  // a paused cycle is not one
    ProcessingTick(state, env);

    EXPECT_EQ(statistics.cycles.load(), 6u);
    EXPECT_EQ(statistics.unsent.load(), 1u);
    EXPECT_EQ(stages.sent.size(), 5u);
    EXPECT_EQ(statistics.interval.count(), 5u);  // the first cycle has no interval
    EXPECT_DOUBLE_EQ(statistics.interval.minMs(), 4.5);
    EXPECT_DOUBLE_EQ(statistics.interval.maxMs(), 35.0);
    EXPECT_NEAR(statistics.interval.percentileMs(0.5), 15.5, TimingHistogram::kStepMs);
    // The jitter counts early and late alike: 0, 15, 15, 15.5 and 4.5 ms off the 20 ms period.
    EXPECT_EQ(statistics.jitter.count(), 5u);
    EXPECT_DOUBLE_EQ(statistics.jitter.minMs(), 0.0);
    EXPECT_DOUBLE_EQ(statistics.jitter.maxMs(), 15.5);
    EXPECT_NEAR(statistics.jitter.percentileMs(0.5), 15.0, TimingHistogram::kStepMs);
    // A cycle that sent took its 4 ms; the burst slept the whole ms to its deadline.
    EXPECT_DOUBLE_EQ(statistics.cycleTime.minMs(), 4.0);
    EXPECT_DOUBLE_EQ(statistics.cycleTime.maxMs(), 15.0);
}

// Without USB output the cycle waits period - 10 ms where it would send: its output time holds
// that wait, and the statistics say which cycles it was, so a figure of 10 ms is not taken for
// work. A cycle whose interface comes back sends again and is not counted.
TEST(CycleStatistics, CyclesWithoutUsbOutputAreCountedWithTheirWait) {
    struct Case {
        int periodMs;
        std::vector<int> usbEnabled;  // per cycle
        std::uint64_t withoutUsb;
        double maxOutputMs;
    };
    const Case cases[] = {
        {20, {0, 0, 0}, 3, 10.0},
        {30, {0, 0}, 2, 20.0},
        {20, {0, 1, 1}, 1, 10.0},
        {20, {1, 1}, 0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periodMs);
        ManualClock clock;
        testing::RecordingStages stages;
        stages.clock = &clock;
        stages.sendMs = 4.0;
        clock.setAdvanceOnSleep(true);
        EngineState state;
        state.periodMs.store(c.periodMs);
        CycleStatistics statistics;
        CycleEnvironment env;
        env.clock = &clock;
        env.stages = &stages;
        env.statistics = &statistics;
        for (std::size_t i = 0; i < c.usbEnabled.size(); ++i) {
            stages.usbEnabled = c.usbEnabled[i];
            clock.setNanoseconds(static_cast<std::int64_t>(i) * c.periodMs * 1000000);
            ProcessingTick(state, env);
        }
        EXPECT_EQ(statistics.cycles.load(), c.usbEnabled.size());
        EXPECT_EQ(statistics.withoutUsbOutput.load(), c.withoutUsb);
        EXPECT_EQ(statistics.unsent.load(), 0u);
        EXPECT_DOUBLE_EQ(statistics.output.maxMs(), c.maxOutputMs);
        EXPECT_DOUBLE_EQ(statistics.cycleTime.maxMs(), c.maxOutputMs);
    }
}

}  // namespace
}  // namespace tarvolin
