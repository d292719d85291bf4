// The patch's rules: defaults from the fixture before, storing an edited fixture, fixture mode's
// faders over several selected fixtures, captions and DIP switch positions.
#include <gtest/gtest.h>

#include "scenes/fixture_patch.h"

namespace tarvolin {
namespace {

// Sets both addresses directly, bypassing the range checks of StoreFixtureSetting, so tests can
// also build unset and overlong fixtures.
FixtureRecord Fixture(int first, int last, const char* name = "Par", bool selected = false) {
    FixtureRecord fixture;
    fixture.firstAddress = first;
    fixture.lastAddress = last;
    fixture.name = name;
    fixture.selected = selected ? 1 : 0;
    return fixture;
}

TEST(FixtureDefaults, NewFixtureSitsBehindThePreviousOneWithItsCountAndName) {
    struct Case {
        int previous, index;
        FixtureRecord before;
        bool offered;
        int first, last;
        const char* name;
    };
    // The channel count comes from the previous fixture's addresses: 17 to 24 is eight channels,
    // so the next one gets 25 to 32. A first address of -1 means not set and offers nothing, while
    // 0 counts as set.
    const Case cases[] = {
        {2, 3, Fixture(17, 24, "Spot"), true, 25, 32, "Spot"},
        {0, 1, Fixture(1, 6, "Wash"), true, 7, 12, "Wash"},
        {15, 0, Fixture(100, 110, "Head"), true, 111, 121, "Head"},  // fixture 1 follows 16
        {0, 1, Fixture(-1, 512, "Fixtures 1"), false, -1, 512, "Fixtures 2"},
        {0, 1, Fixture(0, 7, "Zero"), true, 8, 15, "Zero"},
    };
    for (const Case& c : cases) {
        // A new set for each case keeps the fixture under test unset, which is the condition for
        // an offer.
        FixtureRecords fixtures = NewProjectFixtures();
        fixtures[static_cast<std::size_t>(c.previous)] = c.before;
        EXPECT_EQ(OfferDefaultsFromPrevious(fixtures, c.index), c.offered) << c.index;
        const FixtureRecord& f = fixtures[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(f.firstAddress, c.first) << c.index;
        EXPECT_EQ(f.lastAddress, c.last) << c.index;
        EXPECT_EQ(f.name, c.name) << c.index;
    }
    // A fixture that has its address keeps it.
    FixtureRecords fixtures = NewProjectFixtures();
    fixtures[0] = Fixture(1, 8);
    fixtures[1] = Fixture(40, 41, "Own");
    EXPECT_FALSE(OfferDefaultsFromPrevious(fixtures, 1));
    EXPECT_EQ(fixtures[1], Fixture(40, 41, "Own"));
}

TEST(FixtureStoreTest, StartOutsideTheUniverseStoresNothingAndOverlongFixturesAreKept) {
    struct Case {
        std::int64_t start, count;
        FixtureStore result;
        int first, last;
    };
    // The last address is start + count - 1, so a count of 0 gives 15 for start 16. 510 + 8 - 1 =
    // 517 is reported as out of range yet still stored; only a start outside 1 to 512 leaves the
    // record as it was.
    const Case cases[] = {
        {1, 8, FixtureStore::Stored, 1, 8},           {505, 8, FixtureStore::Stored, 505, 512},
        {510, 8, FixtureStore::OutOfRange, 510, 517}, {16, 0, FixtureStore::Stored, 16, 15},
        {0, 8, FixtureStore::BadAddress, 3, 4},       {513, 1, FixtureStore::BadAddress, 3, 4},
        {-5, 1, FixtureStore::BadAddress, 3, 4},
    };
    for (const Case& c : cases) {
        FixtureRecord fixture = Fixture(3, 4, "Old");
        EXPECT_EQ(StoreFixtureSetting(fixture, c.start, c.count, "New"), c.result) << c.start;
        EXPECT_EQ(fixture.firstAddress, c.first) << c.start;
        EXPECT_EQ(fixture.lastAddress, c.last) << c.start;
        EXPECT_EQ(fixture.name, c.result == FixtureStore::BadAddress ? "Old" : "New") << c.start;
    }
}

TEST(FixtureStoreTest, NamesAreCleanedForTheProjectFile) {
    FixtureRecord fixture;
    StoreFixtureSetting(fixture, 1, 1, "");
    EXPECT_EQ(fixture.name, "empty");
    // Replacing is done character by character, so a name of one forbidden character becomes a
    // single space and not the "empty" placeholder.
    StoreFixtureSetting(fixture, 1, 1, "*");
    EXPECT_EQ(fixture.name, " ");
    StoreFixtureSetting(fixture, 1, 1, "Front/Left");
    EXPECT_EQ(fixture.name, "Front Left");
}

TEST(FixtureMode, OneFaderDrivesTheSameChannelOfEverySelectedFixture) {
    FixtureRecords fixtures = NewProjectFixtures();
    fixtures[0] = Fixture(1, 8, "Head", true);
    fixtures[1] = Fixture(9, 12, "Par", true);
    fixtures[2] = Fixture(13, 20, "Off", false);
    DmxUniverse values{};
    // Fader 3 has index 2. It reaches index 2 through the first fixture and 8 + 2 = 10 through the
    // second, which starts at address 9.
    values[2] = 100;  // fader 3
    values[6] = 70;   // fader 7: only the 8-channel fixture has it
    SceneData scene{};
    // This is the first channel of the unselected fixture. Fader 1 stands at 0, so driving that
    // fixture by mistake would wipe out the 5.
    scene[12] = 5;
    ApplyFixtureValues(fixtures, values, scene);
    EXPECT_EQ(scene[2], 100);
    EXPECT_EQ(scene[10], 100);
    EXPECT_EQ(scene[6], 70);
    EXPECT_EQ(scene[14], 0);  // fixture 2 ends at channel 12; fixture 3 is not selected
    EXPECT_EQ(scene[12], 5);
    EXPECT_EQ(LargestSelectedChannelCount(fixtures), 8);
    EXPECT_EQ(LowestSelectedFixture(fixtures), 0);
    // With the larger fixture deselected, both results must follow the remaining one: four
    // channels, index 1.
    fixtures[0].selected = 0;
    EXPECT_EQ(LargestSelectedChannelCount(fixtures), 4);
    EXPECT_EQ(LowestSelectedFixture(fixtures), 1);
}

TEST(FixtureMode, FixtureRunningPastTheUniverseDrivesOnlyUpTo512) {
    FixtureRecords fixtures = NewProjectFixtures();
    // Address 510 is index 509, so faders 1 to 3 fill indexes 509 to 511 and the other five have
    // no channel to write to.
    fixtures[4] = Fixture(510, 517, "Long", true);
    DmxUniverse values;
    values.fill(9);
    SceneData scene{};
    ApplyFixtureValues(fixtures, values, scene);
    EXPECT_EQ(scene[508], 0);
    EXPECT_EQ(scene[509], 9);
    EXPECT_EQ(scene[511], 9);
    // No selection, or a selected fixture never set, drives nothing.
    EXPECT_EQ(LowestSelectedFixture(NewProjectFixtures()), -1);
    FixtureRecords unset = NewProjectFixtures();
    // An unset fixture spans -1 to 512, so selection alone must not be enough to drive it; its
    // first address would give an index below zero.
    unset[0].selected = 1;
    SceneData untouched{};
    ApplyFixtureValues(unset, values, untouched);
    EXPECT_EQ(untouched, SceneData{});
}

TEST(FixtureCaptionTest, AddressIsShownOnceTheFixtureHasOne) {
    EXPECT_EQ(FixtureCaption(Fixture(-1, 512, "Fixtures 3")), "Fixtures 3");
    // Address 0 adds no number to the caption, although the defaults for the next fixture do treat
    // it as set.
    EXPECT_EQ(FixtureCaption(Fixture(0, 7, "Zero")), "Zero");
    EXPECT_EQ(FixtureCaption(Fixture(25, 32, "Spot")), "Spot (25)");
}

TEST(DipSwitchTest, SwitchNIsBitNMinusOneAndHighAddressesShowAllOn) {
    struct Case {
        int address;
        std::uint16_t positions;
    };
    // Address 5 is binary 101, so switches 1 and 3 are on. Nine switches reach 511 at most; higher
    // addresses show 0x1ff, and zero or less shows none on.
    for (const Case& c : {Case{1, 0x001}, Case{5, 0x005}, Case{256, 0x100}, Case{511, 0x1ff},
                          Case{512, 0x1ff}, Case{600, 0x1ff}, Case{0, 0}, Case{-1, 0}}) {
        EXPECT_EQ(DipSwitchPositions(c.address), c.positions) << c.address;
    }
}

}  // namespace
}  // namespace tarvolin
