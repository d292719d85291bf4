// The editing rules of the working scene and chase, without a window: entries added, updated and
// removed, and scene and chase files inserted with a drift, appended or laid over.
#include "scenes/chase_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tarvolin {
namespace {

// A scene whose only channel `channel` (1..512) is `value`.
SceneData sceneWith(int channel, std::uint8_t value) {
    SceneData scene{};
    scene[static_cast<std::size_t>(channel - 1)] = value;
    return scene;
}

// A chase of `count` scenes: scene k drives channel `firstChannel` with k * 10, fade time k.
ChaseData chaseOf(int count, int firstChannel = 1) {
    ChaseData chase;
    chase.makeEmpty();
    // The second argument is the number of scenes already there, so scene k goes into column k.
    // With 20 scenes the largest value is 200, which still fits a byte.
    for (int k = 1; k <= count; ++k) {
        EXPECT_TRUE(AddChaseScene(chase, k - 1,
                                  sceneWith(firstChannel, static_cast<std::uint8_t>(k * 10)),
                                  static_cast<float>(k)));
    }
    return chase;
}

TEST(ChaseEditingTest, AddingFillsColumnsOneToTwentyAndRefusesTheTwentyFirst) {
    ChaseData chase = chaseOf(20);
    for (int k = 1; k <= 20; ++k) {
        // Channels count from 0 here but scenes from column 1, as column 0 is the start column.
        EXPECT_EQ(chase.at(0, k), k * 10) << k;
        EXPECT_EQ(chase.times[static_cast<std::size_t>(k)], static_cast<float>(k));
    }
    EXPECT_EQ(chase.times[21], -1.0f) << "the spare column ends the list";
    EXPECT_EQ(chase.sceneCount(), 20);

    const ChaseData before = chase;
    EXPECT_FALSE(AddChaseScene(chase, 20, sceneWith(1, 99), 5.0f));
    EXPECT_EQ(chase, before) << "the 21st scene changes nothing";
}

TEST(ChaseEditingTest, UpdateReplacesOneEntryInPlace) {
    ChaseData chase = chaseOf(3);
    // Entries count from 0, so entry 1 is column 2.
    UpdateChaseScene(chase, 1, sceneWith(7, 77), 2.5f);
    EXPECT_EQ(chase.at(0, 2), 0) << "the old scene is gone";
    EXPECT_EQ(chase.at(6, 2), 77);
    EXPECT_EQ(chase.times[2], 2.5f);
    EXPECT_EQ(chase.at(0, 3), 30) << "the others stay";
    EXPECT_EQ(chase.sceneCount(), 3);
}

TEST(ChaseEditingTest, RemovingMovesTheLaterColumnsToTheFront) {
    struct Case {
        int count;
        int removed;
        std::vector<int> markers;  // channel 1 of the remaining scenes
    };
    // The full chase is the edge case: all 19 later columns move and the end mark goes from column
    // 21 to column 20.
    const Case cases[] = {
        {3, 0, {20, 30}},
        {3, 2, {10, 20}},
        {20,
         0,
         {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " scenes, entry " << c.removed);
        ChaseData chase = chaseOf(c.count);
        RemoveChaseScene(chase, c.removed);
        ASSERT_EQ(chase.sceneCount(), static_cast<int>(c.markers.size()));
        for (std::size_t k = 0; k < c.markers.size(); ++k) {
            EXPECT_EQ(chase.at(0, static_cast<int>(k) + 1), c.markers[k]);
        }
        // The -1 end mark must follow the last remaining scene directly, or a removed scene's old
        // column would still count.
        EXPECT_EQ(chase.times[static_cast<std::size_t>(c.markers.size()) + 1], -1.0f);
    }
    // Entry 1 of three: columns 2 and 3 become 1 and 2, times[3] the end.
    ChaseData chase = chaseOf(3);
    RemoveChaseScene(chase, 0);
    EXPECT_EQ(chase.times[1], 2.0f);
    EXPECT_EQ(chase.times[2], 3.0f);
    EXPECT_EQ(chase.times[3], -1.0f);
}

TEST(ChaseEditingTest, FirstUsedChannels) {
    EXPECT_EQ(FirstUsedChannel(SceneData{}), 0);
    EXPECT_EQ(FirstUsedChannel(sceneWith(5, 1)), 5);
    EXPECT_EQ(FirstUsedChannel(sceneWith(512, 1)), 512);
    ChaseData empty;
    empty.makeEmpty();
    // An unused chase gives 512, unlike an unused scene, which gives 0.
    EXPECT_EQ(FirstUsedChannel(empty), 512);
    ChaseData chase = chaseOf(2, 40);
    // Channel 10 in column 0 comes before channel 40, the first one the scenes use.
    chase.at(9, 0) = 1;  // the start column counts as well
    EXPECT_EQ(FirstUsedChannel(chase), 10);
}

TEST(ChaseEditingTest, AnInsertedSceneIsShiftedAndDropsWhatLeavesTheUniverse) {
    // First used channel 5, entered 10, drift 0: every value moves by +5 channels.
    SceneData loaded = sceneWith(5, 50);
    loaded[509] = 200;  // channel 510 would land on 515
    // The shift is drift plus entered channel minus first used channel: 0 + 10 - 5 = 5.
    const int shift = InsertShift(0, 10, FirstUsedChannel(loaded));
    EXPECT_EQ(shift, 5);
    SceneData target = sceneWith(11, 9);
    target[9] = 7;  // channel 10: overwritten
    // Index 4 lands on index 9, where 50 replaces 7; index 509 would land on 514, past the last
    // index, 511.
    InsertShiftedScene(target, loaded, shift, false);
    EXPECT_EQ(target[9], 50);
    EXPECT_EQ(target[10], 9) << "channels the file leaves at 0 keep their values";
    EXPECT_EQ(std::count(target.begin(), target.end(), 200), 0) << "beyond 512: dropped";

    SceneData inverted{};
    // Here the shift is -2 + 5 - 5 = -2, which moves channel 5 to channel 3.
    InsertShiftedScene(inverted, loaded, InsertShift(-2, 5, 5), true);
    EXPECT_EQ(inverted[2], 205) << "channel 3 takes 255 - 50";
}

TEST(ChaseEditingTest, AppendingAddsTheLoadedScenesUntilTheyEndOrTheChaseIsFull) {
    const ChaseData loaded = chaseOf(3, 1);
    ChaseData chase = chaseOf(2, 100);
    const auto added = AppendShiftedChase(chase, 2, loaded, 4, false);
    // Each returned entry holds the column that was filled and the fade time that came with the
    // loaded scene: loaded scene 1 goes to column 3 with time 1.
    EXPECT_EQ(added, (std::vector<InsertedEntry>{{3, 1.0f}, {4, 2.0f}, {5, 3.0f}}));
    EXPECT_EQ(chase.at(4, 3), 10) << "loaded scene 1, channel 1 shifted to 5";
    EXPECT_EQ(chase.at(4, 5), 30);
    EXPECT_EQ(chase.sceneCount(), 5) << "the loaded end is the chase's end";

    ChaseData nearlyFull = chaseOf(19, 100);
    // With 19 scenes present, one column is free, so only the first of the three loaded scenes
    // fits.
    EXPECT_EQ(AppendShiftedChase(nearlyFull, 19, loaded, 0, false).size(), 1u);
    EXPECT_EQ(nearlyFull.sceneCount(), 20);
    const ChaseData full = nearlyFull;
    EXPECT_TRUE(AppendShiftedChase(nearlyFull, 20, loaded, 0, false).empty());
    EXPECT_EQ(nearlyFull, full) << "a full chase takes nothing";
}

TEST(ChaseEditingTest, AnOverlayWritesOverTheScenesAndAddsThoseBeyondThem) {
    const ChaseData loaded = chaseOf(4, 1);
    ChaseData chase = chaseOf(2, 100);
    const auto added = OverlayShiftedChase(chase, 2, loaded, 0, true);
    // Loaded scenes 1 and 2 fall on existing ones and are not reported; only columns 3 and 4 are
    // new, and they bring their own times.
    EXPECT_EQ(added, (std::vector<InsertedEntry>{{3, 3.0f}, {4, 4.0f}}));
    // 255 - 10 = 245.
    EXPECT_EQ(chase.at(0, 1), 245) << "inverted over scene 1";
    // Channel 100 is 0 in the loaded scene, and even when inverting, such a channel leaves the
    // value beneath it alone.
    EXPECT_EQ(chase.at(99, 1), 10) << "scene 1's own channel stays";
    EXPECT_EQ(chase.times[1], 1.0f) << "the chase's own times stay";
    EXPECT_EQ(chase.sceneCount(), 4);

    // A shorter loaded chase: the overlay stops at the working chase's end.
    ChaseData longer = chaseOf(3, 100);
    EXPECT_TRUE(OverlayShiftedChase(longer, 3, chaseOf(1, 1), 0, false).empty());
    EXPECT_EQ(longer.at(0, 1), 10);
    // The end of the loaded chase is not carried over, or scenes 2 and 3 would be cut off.
    EXPECT_EQ(longer.sceneCount(), 3);
}

}  // namespace
}  // namespace tarvolin
