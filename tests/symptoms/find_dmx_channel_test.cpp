/*
 * Checks the search for the list rows that drive a given DMX channel, and the parsing of the typed
 * channel number. Channels count from 1 for the user, while the arrays count from 0, so channel 40
 * is entry 39. A search for a valid channel always gives a result, even when nothing matches.
 */
#include "symptoms/find_dmx_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvolin {
namespace {

// A list of five symptoms with serials 1..5: row 2 (the third slot) drives channel 40 through its
// scene, row 4 (the fifth) through column 3 of its three-scene chase.
class FindDmxChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int r = 0; r < 5; ++r)
            ASSERT_TRUE(AddSymptom(table, r, 0));
        for (int r = 0; r < 5; ++r) {
            table.row(r).params[kSerial] = static_cast<float>(r + 1);
            table.row(r).chase.makeEmpty();
        }
        SymptomSlot& scene = table.row(2);
        scene.targetName = "front.sc";
        scene.scene[39] = 200;

        SymptomSlot& chase = table.row(4);
        chase.targetName = "run.ch";
        chase.params[kModeFlags] = static_cast<float>(kChaseMode | kZeroOutputEnable);
        // Three non-negative times make three scenes, with the makeEmpty default after them as the
        // end.
        chase.chase.times[1] = chase.chase.times[2] = chase.chase.times[3] = 1.0f;
        chase.chase.at(39, 3) = 10;
    }
    SymptomTableData table;
};

TEST_F(FindDmxChannelTest, ListsTheSceneAndTheChaseThatUseTheChannel) {
    const auto found = FindDmxChannel(table, 40);
    ASSERT_TRUE(found);
    // The text numbers rows from 1, while the rows list holds indexes from 0.
    EXPECT_EQ(found->text, "3. Scene: front.sc\n5. Chase: run.ch\n");
    EXPECT_EQ(found->rows, (std::vector<int>{2, 4})) << "the last hit keeps the selection mark";
}

TEST_F(FindDmxChannelTest, EachSlotIsSearchedOnlyWhereItsChaseFlagPoints) {
    // The scene slot's chase and the chase slot's scene are not what plays.
    table.row(2).chase.at(40, 1) = 255;
    table.row(4).scene[40] = 255;
    const auto found = FindDmxChannel(table, 41);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "Not found.");
    EXPECT_TRUE(found->rows.empty());
}

TEST_F(FindDmxChannelTest, ChaseColumnsAreLookedAtUpToTheOneAfterTheLastScene) {
    struct Case {
        int column;
        bool found;
    };
    const Case cases[] = {{1, true}, {3, true}, {4, true}, {5, false}, {21, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        SymptomSlot& chase = table.row(4);
        // All cases share one table, so the value of the previous case has to be cleared first.
        chase.chase.at(99, 1) = chase.chase.at(99, 3) = chase.chase.at(99, 4) = 0;
        chase.chase.at(99, 5) = chase.chase.at(99, 21) = 0;
        chase.chase.at(99, c.column) = 1;
        const auto found = FindDmxChannel(table, 100);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->rows.size(), c.found ? 1u : 0u) << found->text;
    }
}

TEST_F(FindDmxChannelTest, ChannelsOutsideTheUniverseFindNothingAtAll) {
    // Row 0 now uses every channel, so an empty result can only come from the range check.
    table.row(0).scene.fill(1);
    for (const int channel : {0, -1, 513, 600}) {
        EXPECT_FALSE(FindDmxChannel(table, channel)) << channel;
    }
    EXPECT_TRUE(FindDmxChannel(table, 1));
    EXPECT_TRUE(FindDmxChannel(table, 512));
}

TEST(ChannelFromTypedText, ReadsTheNumberWithAutomaticBase) {
    // A leading 0 means octal, so 010 is 8. 4294967336 is 2^32 + 40 and would wrap to the valid
    // channel 40 if cut to 32 bits; numbers too large give 0 instead, which the search rejects.
    const std::pair<const char*, int> cases[] = {
        {"0x10", 16},      {"010", 8}, {"12ab", 12}, {"  7", 7},
        {"abc", 0},        {"", 0},    {"-3", -3},   {"99999999999999999999", 0},
        {"4294967336", 0},
    };
    for (const auto& [text, channel] : cases) {
        EXPECT_EQ(ChannelFromTypedText(text), channel) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace tarvolin
