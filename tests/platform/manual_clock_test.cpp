/*
 * Checks a clock that moves only when told to, both its calendar and its record of sleeps.
 */
#include "platform/manual_clock.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(ManualClock, LocalTimeRollsOverMidnightAndMonth) {
    ManualClock clock(LocalTime{2026, 12, 31, 4, 23, 59, 59, 500});
    clock.advanceMs(600);  // 00:00:00.100 on the next day, which is a new year
    LocalTime t = clock.localTime();
    EXPECT_EQ(t.year, 2027);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    // Weekdays count from Sunday as 0, so Thursday, 4, becomes Friday, 5.
    EXPECT_EQ(t.weekday, 5);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.millisecond, 100);
}

TEST(ManualClock, SleepAdvancesOnlyWhenAsked) {
    ManualClock clock;
    clock.sleepMs(10);
    EXPECT_EQ(clock.nanoseconds(), 0);
    EXPECT_EQ(clock.totalSleptMs(), 10);
    clock.setAdvanceOnSleep(true);
    clock.sleepMs(10);
    // Only the second sleep moved the clock; the first was merely added to the slept total.
    EXPECT_EQ(clock.tickMs(), 10u);
    EXPECT_DOUBLE_EQ(clock.counterToMs(clock.counter()), 10.0);
}

}  // namespace
}  // namespace tarvolin
