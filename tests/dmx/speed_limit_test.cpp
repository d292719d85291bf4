/*
 * Checks how fast DMX channel values may change from one cycle to the next, and the texts and
 * slider positions that set this up. ApplySpeedSettings fills the rise and fall tables, then
 * ApplySpeedLimit moves the wanted frame to what the tables allow, measured from the previous
 * output. That previous frame is carried from call to call, so a test of several cycles must pass
 * the same one each time.
 */
#include <gtest/gtest.h>

#include "dmx/speed_limit.h"

namespace tarvolin {
namespace {

// Slider position 4 allows a step of 15, and 255 / 15 = 17 cycles. Position 8 allows 255, so the
// fall takes one call.
TEST(SpeedLimit, RiseOf15ReachesFullIn17CyclesAndFallsAtOnce) {
    SpeedTables tables;
    ApplySpeedSettings(tables, 4, 8, "");
    DmxUniverse prev{};
    int cycles = 0;
    DmxUniverse work{};
    do {
        // The limiter overwrites work with the limited values, so the wanted frame has to be set
        // again each cycle.
        work.fill(0);
        work[0] = 255;
        ApplySpeedLimit(tables, work, prev);
        ++cycles;
        ASSERT_LE(work[0], 15 * cycles);
    } while (work[0] != 255 && cycles < 100);
    EXPECT_EQ(cycles, 17);
    EXPECT_EQ(prev[0], 255);
    work.fill(0);
    ApplySpeedLimit(tables, work, prev);
    EXPECT_EQ(work[0], 0);
}

// Channel index 0 wants to drop from 200 to 0 but gets 200 - 7 = 193, while index 1 rises by 50 at
// once.
TEST(SpeedLimit, FallIsLimitedSeparately) {
    SpeedTables tables;
    ApplySpeedSettings(tables, 8, 3, "");  // rise free, fall 7 per cycle
    DmxUniverse prev{};
    prev.fill(200);
    DmxUniverse work{};
    work[1] = 250;
    ApplySpeedLimit(tables, work, prev);
    EXPECT_EQ(work[0], 193);
    EXPECT_EQ(work[1], 250);
    EXPECT_EQ(prev, work);
}

// Default tables mean no limit, and then prev is not updated either: it stays at 40 although 255
// goes out.
TEST(SpeedLimit, WithoutALimitNothingChangesAndPreviousOutputIsKept) {
    SpeedTables tables;
    DmxUniverse prev{};
    prev[5] = 40;
    DmxUniverse work{};
    work[5] = 255;
    ApplySpeedLimit(tables, work, prev);
    EXPECT_EQ(work[5], 255);
    EXPECT_EQ(prev[5], 40);
}

TEST(SpeedLimit, ExcludedChannelsMoveFreelyAndAreListedOnReopening) {
    SpeedTables tables;
    ApplySpeedSettings(tables, 4, 8, "10,11,512");
    DmxUniverse prev{};
    DmxUniverse work{};
    work.fill(255);
    ApplySpeedLimit(tables, work, prev);
    for (int ch = 1; ch <= kDmxChannels; ++ch) {
        const bool free = ch == 10 || ch == 11 || ch == 512;
        ASSERT_EQ(work[ch - 1], free ? 255 : 15) << "channel " << ch;
    }
    EXPECT_EQ(ExclusionListText(tables), "10; 11; 512; ");
}

// In the last row 0x0a reads as 10, 011 as octal 9 and 5x as 5; 600, abc and 0 are dropped, and
// the list comes back in ascending order.
TEST(SpeedLimit, ExclusionListFollowsTheLimitedTable) {
    const struct {
        int up, down;
        const char* typed;
        const char* listed;
    } cases[] = {
        {8, 8, "10,11", ""},                               // no limit: the edit opens empty
        {8, 3, "7; 9", "7; 9; "},                          // only the fall table is limited
        {2, 3, "0x0a;; 011 ,600,abc,0,5x", "5; 9; 10; "},  // bases, junk and runs of separators
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SpeedTables tables;
        ApplySpeedSettings(tables, c.up, c.down, c.typed);
        EXPECT_EQ(ExclusionListText(tables), c.listed);
        EXPECT_EQ(tables.rise(SpeedTables::kSliderEntry), SpeedSliderValue(c.up));
        EXPECT_EQ(tables.fall(SpeedTables::kSliderEntry), SpeedSliderValue(c.down));
    }
}

// Position p stands for 2^p - 1. Values in between take the lower position (20 lies between 15 and
// 31, so 4), and 0 is raised to position 1.
TEST(SpeedLimit, SliderPositionsMatchTheirValues) {
    const struct {
        int value, position;
    } cases[] = {{1, 1}, {3, 2}, {15, 4}, {127, 7}, {255, 8}, {0, 1}, {20, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(SpeedSliderPosition(c.value), c.position) << c.value;
    }
    for (int p = 1; p <= 8; ++p)
        EXPECT_EQ(SpeedSliderPosition(SpeedSliderValue(p)), p);
}

// Equal ends already fail the order check. A refused range leaves both outputs at their initial
// -1.
TEST(OutputRange, OkChecksOrderThenEachEnd) {
    const struct {
        const char* first;
        const char* last;
        const char* message;
        int storedFirst, storedLast;
    } cases[] = {
        {"1", "1", "Fist DMX channel must be less then last", -1, -1},
        {"0", "5", "Range for fist DMX channel is from 1 to 512", -1, -1},
        {"5", "600", "Range for last DMX channel is from 1 to 512", -1, -1},
        {"010", "20", "", 8, 20},  // a leading 0 reads as octal
        {"1", "512", "", 1, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        std::int32_t first = -1, last = -1;
        EXPECT_EQ(CheckOutputRange(c.first, c.last, first, last), c.message);
        EXPECT_EQ(first, c.storedFirst);
        EXPECT_EQ(last, c.storedLast);
    }
}

}  // namespace
}  // namespace tarvolin
