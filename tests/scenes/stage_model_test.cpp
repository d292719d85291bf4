// The stage view's model: channel roles from the library's definitions and from channel names,
// how a fixture looks for a frame, the default places and what the settings file keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "persistence/settings_file.h"
#include "scenes/fixture_definition.h"
#include "scenes/stage_model.h"

namespace tarvolin {
namespace {

// Feeds fixture definitions, patch records and DMX levels to the stage model and checks what it
// would draw. Definitions from test data or inline XML give channel roles; Fixture() and
// StageFixtures() join roles and addresses into fixtures, and Frame() builds the levels from which
// LookOf() or StageModel::update() gets colour, brightness and beam. The last tests cover default
// places and the trip of roles and places through the settings text. TestDefinition() looks below
// TARVOLIN_SOURCE_DIR, or the working directory if that is unset, and a failed read is reported
// without stopping the test.
FixtureDefinition TestDefinition(const std::string& file) {
    const char* source = std::getenv("TARVOLIN_SOURCE_DIR");
    const FixtureReadResult read = ReadFixtureDefinition(std::string(source ? source : ".") +
                                                         "/tests/scenes/data/fixtures/" + file);
    EXPECT_TRUE(read.ok) << file << ": " << read.error;
    return read.definition;
}

// Keeps the mode's channel order, so one comparison checks both the roles and their places.
std::vector<ChannelRole> Roles(const FixtureMode& mode) {
    std::vector<ChannelRole> roles;
    for (const FixtureChannel& channel : mode.channels)
        roles.push_back(channel.role);
    return roles;
}

using R = ChannelRole;

TEST(StageChannelRoles, DefinitionsGiveRolesByPresetGroupAndName) {
    const FixtureDefinition par = TestDefinition("Testlight/Testlight-Par-RGBW.qxf");
    ASSERT_EQ(par.modes.size(), 2u);
    EXPECT_EQ(Roles(par.modes[1]),
              (std::vector<R>{R::Intensity, R::Red, R::Green, R::Blue, R::White, R::Shutter}));
    // Channels count from 0 here, so 5 is the Shutter that ends the list above. A range includes
    // both its ends, and its last member is a colour, which stays 0 for effects that have none.
    EXPECT_EQ(par.modes[1].channels[5].ranges,
              (std::vector<ChannelRange>{{0, 9, RangeEffect::Open, 0},
                                         {10, 255, RangeEffect::Strobe, 0}}));
    // None of the six channels pans, and the pan range stays 0.
    EXPECT_EQ(par.modes[1].panDegrees, 0);

    const FixtureDefinition head = TestDefinition("Testlight/Testlight-Head-8.qxf");
    ASSERT_EQ(head.modes.size(), 1u);
    // The fine channels come six places after their coarse ones (Pan 0, PanFine 6), while the
    // scanner below has each right behind its own, so a fine byte cannot be found by its place.
    EXPECT_EQ(Roles(head.modes[0]), (std::vector<R>{R::Pan, R::Tilt, R::Intensity, R::ColourWheel,
                                                    R::Other, R::Other, R::PanFine, R::TiltFine}));
    // Wheel colours by the capability's colour value, else by the colour its name says.
    EXPECT_EQ(head.modes[0].channels[3].ranges,
              (std::vector<ChannelRange>{{0, 63, RangeEffect::Colour, 0xffffff},
                                         {64, 127, RangeEffect::Colour, 0x00c0ff},
                                         {128, 255, RangeEffect::Colour, 0xff0000}}));
    EXPECT_EQ(head.modes[0].panDegrees, 540);
    EXPECT_EQ(head.modes[0].tiltDegrees, 270);

    // Groups with the byte of a 16-bit value; a shutter the definition describes no further.
    const FixtureDefinition scanner = TestDefinition("Oldlight/Oldlight-Scanner.qxf");
    EXPECT_EQ(Roles(scanner.modes[0]),
              (std::vector<R>{R::Shutter, R::Pan, R::PanFine, R::Tilt, R::TiltFine}));
    EXPECT_TRUE(scanner.modes[0].channels[0].ranges.empty());
}

// Channels A and B share the Intensity group: the Colour element makes A an Amber emitter, and B
// without one stays a plain dimmer.
TEST(StageChannelRoles, OlderIntensityGroupsNameTheirEmitterColour) {
    const FixtureReadResult read = ParseFixtureDefinition(R"(<FixtureDefinition>
 <Manufacturer>Old</Manufacturer><Model>Bar</Model>
 <Channel Name="A"><Group Byte="0">Intensity</Group><Colour>Amber</Colour></Channel>
 <Channel Name="B"><Group Byte="0">Intensity</Group></Channel>
 <Channel Name="C"><Group Byte="0">Shutter</Group>
  <Capability Min="0" Max="31" Preset="ShutterClose">Closed</Capability>
  <Capability Min="32" Max="63">Open</Capability>
  <Capability Min="64" Max="255">Strobe effect</Capability></Channel>
 <Channel Name="D"><Group Byte="0">Colour</Group>
  <Capability Min="0" Max="9" Color="#102030">Lee 1</Capability>
  <Capability Min="10" Max="255">Rainbow spin</Capability></Channel>
 <Mode Name="m"><Channel Number="0">A</Channel><Channel Number="1">B</Channel>
  <Channel Number="2">C</Channel><Channel Number="3">D</Channel><Channel Number="4">Red</Channel>
 </Mode></FixtureDefinition>)");
    // Stops on a failed parse, since modes[0] below needs at least one mode.
    ASSERT_TRUE(read.ok) << read.error;
    const FixtureMode& mode = read.definition.modes[0];
    // A channel the definition never describes still has the role its name says.
    EXPECT_EQ(Roles(mode),
              (std::vector<R>{R::Amber, R::Intensity, R::Shutter, R::ColourWheel, R::Red}));
    // Only the first capability carries a Preset; Open and Strobe have to come from the words of
    // the other two.
    EXPECT_EQ(mode.channels[2].ranges,
              (std::vector<ChannelRange>{{0, 31, RangeEffect::Closed, 0},
                                         {32, 63, RangeEffect::Open, 0},
                                         {64, 255, RangeEffect::Strobe, 0}}));
    // "Lee 1" names no colour, so 0x102030 comes from the Color attribute. "Rainbow spin" has
    // neither and becomes Other with colour 0.
    EXPECT_EQ(mode.channels[3].ranges,
              (std::vector<ChannelRange>{{0, 9, RangeEffect::Colour, 0x102030},
                                         {10, 255, RangeEffect::Other, 0}}));
}

// Case does not matter, but a role's name must stand as a word: "BLUE" is Blue, while "Prepared"
// is not Red although it ends in those letters. A name that fits two roles, such as "Red/Green",
// is Other. "Fine" makes a role of its own with pan but not with red.
TEST(StageChannelRoles, ChannelNamesSayTheRoleWhenNothingElseDoes) {
    const std::pair<const char*, R> cases[] = {
        {"Par red", R::Red},
        {"BLUE", R::Blue},
        {"Head pan", R::Pan},
        {"Pan Fine", R::PanFine},
        {"Tilt LSB", R::TiltFine},
        {"Pan/Tilt Speed", R::Other},
        {"Color Wheel", R::ColourWheel},
        {"Head colour", R::ColourWheel},
        {"Master dimmer", R::Intensity},
        {"Strobe", R::Shutter},
        {"Gobo", R::Other},
        {"Red/Green", R::Other},
        {"Red fine", R::Other},
        {"Colour temperature", R::Other},
        {"", R::Other},
        {"Prepared", R::Other},
    };
    for (const auto& [name, role] : cases)
        EXPECT_EQ(RoleFromChannelName(name), role) << '"' << name << '"';
}

// A fixture of `roles` at channel `first`.
StageFixture Fixture(std::vector<ChannelRoleEntry> roles, int first = 1) {
    FixtureRecords records = NewProjectFixtures();
    records[0].firstAddress = first;
    // The last address is inclusive: six roles from channel 1 end at 1 + 6 - 1 = 6.
    records[0].lastAddress = first + static_cast<int>(roles.size()) - 1;
    LibraryRoles library;
    // Library roles hold only for the patch they were taken for, so first address and channel
    // count here must agree with the record above. Entry 0 belongs to records[0].
    FixtureRoles given;
    given.firstAddress = first;
    // The size is read before the next line moves the vector away.
    given.channelCount = static_cast<int>(roles.size());
    given.channels = std::move(roles);
    library[0] = given;
    const std::vector<StageFixture> fixtures = StageFixtures(records, ToolTipTexts{}, library);
    EXPECT_EQ(fixtures.size(), 1u);
    // EXPECT_EQ does not leave the function, so an empty result needs a default fixture here
    // instead of fixtures[0].
    return fixtures.empty() ? StageFixture{} : fixtures[0];
}

// Channels count from 1 as on a desk, so {1, 255} sets frame[0], and channels not listed stay 0. A
// channel of 0 would turn into a huge index, so 1 is the lowest allowed.
DmxUniverse Frame(std::initializer_list<std::pair<int, int>> levels) {
    DmxUniverse frame{};
    for (auto [channel, value] : levels)
        frame[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(value);
    return frame;
}

// The expected colours already include the dimmer, and the brightness is the strongest of the
// three over 255: a blue wheel slot with the dimmer at 128 gives blue 128 and brightness 128/255.
TEST(StageLooks, ColourAndBrightnessFollowTheChannels) {
    const std::vector<ChannelRoleEntry> rgb = {{R::Red, {}}, {R::Green, {}}, {R::Blue, {}}};
    // The frames below address these in order: dimmer 1, red 2, green 3, blue 4, white 5, amber 6.
    const std::vector<ChannelRoleEntry> dimmed = {{R::Intensity, {}}, {R::Red, {}},
                                                  {R::Green, {}},     {R::Blue, {}},
                                                  {R::White, {}},     {R::Amber, {}}};
    const std::vector<ChannelRoleEntry> wheel = {{R::Intensity, {}},
                                                 {R::ColourWheel,
                                                  {{0, 99, RangeEffect::Colour, 0xffffff},
                                                   {100, 199, RangeEffect::Colour, 0x0000ff},
                                                   {200, 255, RangeEffect::Other, 0}}}};
    struct Case {
        const char* what;
        const std::vector<ChannelRoleEntry>* roles;
        DmxUniverse frame;
        int red, green, blue;
        float brightness;
    };
    // White adds its level to all three colours: red 50 + 100 = 150, green and blue 0 + 100 = 100.
    // Amber at 200 adds 200 to red and 150 to green. A wheel slot whose effect is not a colour
    // counts as white, so the fixture does not go dark there.
    const Case cases[] = {
        {"red 255", &rgb, Frame({{1, 255}}), 255, 0, 0, 1.0f},
        {"all off", &rgb, Frame({}), 0, 0, 0, 0.0f},
        {"dimmer 0 whatever the colour", &dimmed, Frame({{2, 255}, {3, 255}, {5, 255}}), 0, 0, 0,
         0.0f},
        {"half dimmer on green", &dimmed, Frame({{1, 128}, {3, 255}}), 0, 128, 0, 128.0f / 255},
        {"white lifts every colour", &dimmed, Frame({{1, 255}, {2, 50}, {5, 100}}), 150, 100, 100,
         150.0f / 255},
        {"amber", &dimmed, Frame({{1, 255}, {6, 200}}), 200, 150, 0, 200.0f / 255},
        {"wheel open white", &wheel, Frame({{1, 255}, {2, 10}}), 255, 255, 255, 1.0f},
        {"wheel blue at half", &wheel, Frame({{1, 128}, {2, 150}}), 0, 0, 128, 128.0f / 255},
        {"wheel slot without a colour", &wheel, Frame({{1, 255}, {2, 230}}), 255, 255, 255, 1.0f},
    };
    for (const Case& c : cases) {
        // Time 0 will do, as none of these fixtures has a shutter that could make the look depend
        // on it.
        const FixtureLook look = LookOf(Fixture(*c.roles), c.frame, 0);
        EXPECT_EQ(look.red, c.red) << c.what;
        EXPECT_EQ(look.green, c.green) << c.what;
        EXPECT_EQ(look.blue, c.blue) << c.what;
        EXPECT_NEAR(look.brightness, c.brightness, 1e-5) << c.what;
        // None of the three role lists has pan or tilt, so there is no beam to draw.
        EXPECT_FALSE(look.beam) << c.what;
    }
}

// Neither the library nor the names give a role here, which leaves the plain average of the levels
// as the look.
TEST(StageLooks, FixtureWithoutRolesIsGreyAtTheAverageOfItsChannels) {
    FixtureRecords records = NewProjectFixtures();
    records[3].firstAddress = 20;
    records[3].lastAddress = 23;
    ToolTipTexts names;
    // Names are indexed from 0, so this one belongs to channel 21, the second of the fixture's
    // four.
    names[20] = "Gobo";  // nothing drawn
    const std::vector<StageFixture> fixtures = StageFixtures(records, names, LibraryRoles{});
    ASSERT_EQ(fixtures.size(), 1u);
    EXPECT_EQ(fixtures[0].kind, FixtureKind::Unknown);
    // The list holds only the patched record, so index tells its slot among the records, 3, and
    // not its place in the list, 0.
    EXPECT_EQ(fixtures[0].index, 3);
    // (10 + 20 + 30 + 41) / 4, truncated; channel 24 is not the fixture's.
    const FixtureLook look =
        LookOf(fixtures[0], Frame({{20, 10}, {21, 20}, {22, 30}, {23, 41}, {24, 255}}), 0);
    EXPECT_EQ(look.red, 25);
    EXPECT_EQ(look.green, 25);
    EXPECT_EQ(look.blue, 25);
    // The brightness comes from the truncated value too: 101 / 4 is 25.25, and 25.25 / 255 would
    // miss this tolerance.
    EXPECT_NEAR(look.brightness, 25.0f / 255, 1e-6);
}

// LookOf() takes the time as an argument, so every phase of a flash can be asked for directly,
// without waiting.
TEST(StageLooks, StrobeFlashesFasterTowardsTheTopOfItsRangeAndClosedIsDark) {
    const StageFixture par = Fixture({{R::Red, {}},
                                      {R::Shutter,
                                       {{0, 9, RangeEffect::Open, 0},
                                        {10, 19, RangeEffect::Closed, 0},
                                        {20, 255, RangeEffect::Strobe, 0}}}});
    // Red is at 255 and there is no dimmer, so full red means lit and anything less counts as
    // dark.
    const auto litAt = [&](int shutter, std::int64_t ms) {
        return LookOf(par, Frame({{1, 255}, {2, shutter}}), ms).red == 255;
    };
    EXPECT_TRUE(litAt(0, 0));
    // At 700 ms a 1 Hz strobe would be in its dark half, so light here tells an open shutter from
    // a slow strobe.
    EXPECT_TRUE(litAt(0, 700));
    EXPECT_FALSE(LookOf(par, Frame({{1, 255}, {2, 0}}), 0).strobing);
    EXPECT_FALSE(litAt(15, 0));
    // Bottom of the range: 1 Hz, lit in the first half second of each.
    EXPECT_TRUE(LookOf(par, Frame({{1, 255}, {2, 20}}), 0).strobing);
    EXPECT_TRUE(litAt(20, 100));
    EXPECT_FALSE(litAt(20, 600));
    // 1100 ms is 100 ms into the second flash, lit again like the first.
    EXPECT_TRUE(litAt(20, 1100));
    // Top: 10 Hz.
    EXPECT_TRUE(litAt(255, 20));
    // One flash lasts 100 ms and is lit for the first 50: 20 is lit, 70 is dark, and 120 is 20 ms
    // into the next flash.
    EXPECT_FALSE(litAt(255, 70));
    EXPECT_TRUE(litAt(255, 120));
    // A shutter of no described ranges is open at 0 and strobes above.
    const StageFixture plain = Fixture({{R::Red, {}}, {R::Shutter, {}}});
    // 600 ms lies in the dark half of a 1 Hz flash: shutter 0 still shows full red there, while
    // shutter 1, at the bottom of the strobe, shows none.
    EXPECT_EQ(LookOf(plain, Frame({{1, 255}}), 600).red, 255);
    EXPECT_EQ(LookOf(plain, Frame({{1, 255}, {2, 1}}), 600).red, 0);
}

TEST(StageLooks, MovingHeadsBeamFollowsPanAndTilt) {
    const StageFixture head = Fixture(
        {{R::Pan, {}}, {R::Tilt, {}}, {R::Intensity, {}}, {R::PanFine, {}}, {R::TiltFine, {}}});
    ASSERT_EQ(head.kind, FixtureKind::MovingHead);
    // Channels follow the role order above: pan 1, tilt 2, dimmer 3 at full, pan fine 4. Tilt fine
    // is not set and stays 0.
    const auto at = [&](int pan, int tilt, int panFine = 0) {
        return LookOf(head, Frame({{1, pan}, {2, tilt}, {3, 255}, {4, panFine}}), 0);
    };
    // Default ranges 540 and 270 degrees: tilted fully one way the head leans 135 degrees.
    const FixtureLook leaning = at(0, 255);
    EXPECT_TRUE(leaning.beam);
    // The reach is the sine of the lean: (255/255 - 0.5) * 270 = 135 degrees, and sin 135 is
    // 0.7071.
    EXPECT_NEAR(leaning.beamReach, 0.7071f, 1e-3);
    struct Case {
        int pan, tilt;
        float angle;  // degrees
    };
    // Pan 127.5/255 is the centre; 255/540 of a step is about 2.1 degrees.
    for (const Case& c : {Case{128, 255, 0.0f + 540.0f * 0.5f / 255}, Case{85, 255, -90.5f},
                          Case{170, 255, 90.5f}, Case{128, 0, 180.0f + 540.0f * 0.5f / 255}}) {
        // Pan 85 is a third of its range, 540 * (85/255 - 0.5) = -90 degrees, and 170 mirrors it
        // at +90. Tilt 0 leans the opposite way from tilt 255, which turns the beam by 180 degrees
        // for the same pan.
        const FixtureLook look = at(c.pan, c.tilt);
        // Near the half turn one direction has two names: -179 and 181 are the same. Adding 360 to
        // a negative angle brings it next to the expected 181.06 before they are compared.
        float angle = look.beamAngle;
        if (c.angle > 170 && angle < 0)
            angle += 360;
        EXPECT_NEAR(angle, c.angle, 1.5f) << "pan " << c.pan << " tilt " << c.tilt;
    }
    // Straight down reaches nowhere; a fine byte moves the beam by less than a coarse step.
    EXPECT_NEAR(at(128, 128).beamReach, 0.0f, 0.02f);
    // Pan 100 points to about -58 degrees, far from the half turn where angles wrap, so the angles
    // can be compared as plain numbers. A coarse step is 540 / 255, about 2.1 degrees, and the
    // fine byte must land within it.
    const float coarse = at(100, 255).beamAngle;
    const float fine = at(100, 255, 128).beamAngle;
    EXPECT_GT(fine, coarse);
    EXPECT_LT(fine, at(101, 255).beamAngle);
    // White, as bright as the dimmer.
    EXPECT_EQ(at(0, 0).red, 255);
    EXPECT_EQ(LookOf(head, Frame({}), 0).brightness, 0.0f);
}

TEST(StageLooks, LibraryRolesHoldOnlyForThePatchTheyWereTakenFor) {
    const FixtureDefinition par = TestDefinition("Testlight/Testlight-Par-RGBW.qxf");
    FixtureRecords records = NewProjectFixtures();
    records[0].firstAddress = 5;
    records[0].lastAddress = 8;
    ToolTipTexts names;
    LibraryRoles library;
    // Taken for four channels from 5, the same 5 to 8 the record covers.
    library[0] = RolesOfMode(par.modes[0], 5, 4);
    EXPECT_EQ(StageFixtures(records, names, library)[0].kind, FixtureKind::Light);
    // Moved by hand: the roles are another fixture's; its names say nothing.
    records[0].firstAddress = 6;
    records[0].lastAddress = 9;
    EXPECT_EQ(StageFixtures(records, names, library)[0].kind, FixtureKind::Unknown);
    // Index 5 is channel 6, the first of the moved fixture. With the library's roles out of play,
    // the channel names decide.
    names[5] = "Red";
    EXPECT_EQ(StageFixtures(records, names, library)[0].kind, FixtureKind::Light);
    // Fixtures without an address or channels stand nowhere; one past 512 is cut there.
    records[1].firstAddress = 510;
    records[1].lastAddress = 520;
    // Last before first means no channels at all, so this record yields no fixture.
    records[2].firstAddress = 30;
    records[2].lastAddress = 29;
    const std::vector<StageFixture> fixtures = StageFixtures(records, names, library);
    // Records 0 and 1 are left, so fixtures[1] is the one from 510, and it keeps 510, 511 and 512.
    ASSERT_EQ(fixtures.size(), 2u);
    EXPECT_EQ(fixtures[1].channelCount, 3);
}

TEST(StageLooks, ModelMarksOnlyTheFixturesWhoseLookChanged) {
    FixtureRecords records = NewProjectFixtures();
    ToolTipTexts names;
    for (int i = 0; i < 3; ++i) {
        // Three channels each: 1 to 3, 4 to 6 and 7 to 9. Names count from 0, so names[3 * i] is
        // the first channel of fixture i and gives it its red; the other two have no role.
        records[static_cast<std::size_t>(i)].firstAddress = 1 + 3 * i;
        records[static_cast<std::size_t>(i)].lastAddress = 3 + 3 * i;
        names[static_cast<std::size_t>(3 * i)] = "Red";
    }
    StageModel model;
    model.setPatch(records, names, LibraryRoles{});
    // Every level is 0, so the marks checked next come from the new patch and not from a light
    // that went on.
    model.update(Frame({}), 0);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(model.changed(k)) << "all are drawn first";
    model.update(Frame({{2, 99}}), 20);  // a channel of no role
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_FALSE(model.changed(k)) << k;
    // Channel 2 keeps its level and channel 4 is the red of fixture 1, so only that fixture is
    // marked.
    model.update(Frame({{2, 99}, {4, 200}}), 40);
    EXPECT_FALSE(model.changed(0));
    EXPECT_TRUE(model.changed(1));
    EXPECT_FALSE(model.changed(2));
    EXPECT_EQ(model.looks()[1].red, 200);
}

TEST(StagePlaces, DefaultRowsPutHeadsUpstageAndSpreadEachRow) {
    FixtureRecords records = NewProjectFixtures();
    ToolTipTexts names;
    // The names make the second fixture a moving head. "X" gives no role, and that fixture shares
    // the row of the lights.
    const std::pair<int, const char*> patch[] = {{1, "Red"}, {10, "Pan"}, {20, "Red"}, {30, "X"}};
    for (std::size_t i = 0; i < 4; ++i) {
        records[i].firstAddress = patch[i].first;
        records[i].lastAddress = patch[i].first + 1;
        names[static_cast<std::size_t>(patch[i].first - 1)] = patch[i].second;
    }
    const std::vector<StageFixture> fixtures = StageFixtures(records, names, LibraryRoles{});
    ASSERT_EQ(fixtures.size(), 4u);
    // Each row is cut into equal parts with a fixture in the middle of each: three lights stand at
    // 1/6, 3/6 and 5/6, and the lone head at 1/2. A smaller y is further upstage, 0.35 for the
    // head against 0.72.
    const StagePosition expected[] = {
        {1.0f / 6, 0.72f}, {0.5f, 0.35f}, {0.5f, 0.72f}, {5.0f / 6, 0.72f}};
    for (std::size_t k = 0; k < 4; ++k) {
        const StagePosition at = DefaultStagePosition(fixtures, k);
        EXPECT_NEAR(at.x, expected[k].x, 1e-6) << k;
        EXPECT_NEAR(at.y, expected[k].y, 1e-6) << k;
    }
    // Nine in a row wrap onto a second line.
    FixtureRecords many = NewProjectFixtures();
    for (std::size_t i = 0; i < 9; ++i) {
        many[i].firstAddress = static_cast<int>(1 + i);
        many[i].lastAddress = static_cast<int>(1 + i);
    }
    const std::vector<StageFixture> row = StageFixtures(many, ToolTipTexts{}, LibraryRoles{});
    // A line holds eight: the eighth stands at 7.5 / 8 = 15/16. The ninth is alone on the next
    // line, so it is centred there, at 0.86 instead of 0.72.
    EXPECT_NEAR(DefaultStagePosition(row, 7).x, 15.0f / 16, 1e-6);
    EXPECT_NEAR(DefaultStagePosition(row, 8).x, 0.5f, 1e-6);
    EXPECT_NEAR(DefaultStagePosition(row, 8).y, 0.86f, 1e-6);
}

TEST(StageSettingsFile, RolesAndPlacesSurviveTheFileAndStayWithTheirProject) {
    const FixtureDefinition head = TestDefinition("Testlight/Testlight-Head-8.qxf");
    StageSettings stage;
    stage.roles[2] = RolesOfMode(head.modes[0], 17, 8);
    stage.positions[2] = StagePosition{0.25f, 0.75f};
    // Slot 15 has a place but no roles, so the two must be kept independently. Its 1.0 and 0.0 are
    // places at the very edge and must not be read back as no place.
    stage.positions[15] = StagePosition{1.0f, 0.0f};
    SettingsFile settings;
    // The path holds a space and square brackets, and the section named after it must still be
    // found once the text has been written and parsed.
    StoreStageSettings(settings, "/shows/a [1].tvl", stage);
    StoreStageSettings(settings, "/shows/b.tvl", StageSettings{});

    // A second object parses the text of the first, so what is read below has really passed
    // through the file's form.
    SettingsFile again;
    again.parse(settings.serialize());
    EXPECT_EQ(ReadStageSettings(again, "/shows/a [1].tvl"), stage);
    EXPECT_EQ(ReadStageSettings(again, "/shows/b.tvl"), StageSettings{});
    EXPECT_EQ(ReadStageSettings(again, ""), StageSettings{});

    // A relative name of the same file finds the same section.
    const std::filesystem::path relative =
        std::filesystem::relative("/shows/a [1].tvl", std::filesystem::current_path());
    // The name was made relative to the current directory, so the sections agree only if it is
    // resolved from there again.
    EXPECT_EQ(StageSettingsSection(relative.string()), StageSettingsSection("/shows/a [1].tvl"));
    EXPECT_EQ(StageSettingsSection("/shows/x/../a [1].tvl"),
              StageSettingsSection("/shows/a [1].tvl"));

    // A place taken away is forgotten.
    stage.positions[15].reset();
    // These settings still hold the old place of slot 15, so storing has to remove that entry;
    // writing just the places that exist would bring it back on the next read.
    StoreStageSettings(again, "/shows/a [1].tvl", stage);
    EXPECT_EQ(ReadStageSettings(again, "/shows/a [1].tvl"), stage);
}

TEST(StageSettingsFile, DamagedValuesAreLeftOut) {
    const std::string section = StageSettingsSection("/x.tvl");
    SettingsFile settings;
    // The text starts with four numbers, the second being the count of channels that follow after
    // semicolons. The rows break this in turn: nothing at all, a number missing, a first address
    // of 0, more channels than counted, an unknown role, a range running backwards, a colour range
    // without its colour, a colour on an effect that takes none, and five hex digits instead of
    // six.
    const char* badRoles[] = {"",
                              "1 2 0",
                              "0 1 0 0;red",
                              "1 1 0 0;red;green",
                              "1 2 0 0;purple",
                              "1 1 0 0;wheel 5-2:colour:ffffff",
                              "1 1 0 0;wheel 0-9:colour",
                              "1 1 0 0;shutter 0-9:open:ffffff",
                              "1 1 0 0;wheel 0-9:colour:fffff"};
    for (const char* text : badRoles) {
        // Keys count from 1 and the arrays from 0, so Roles1 is read back as roles[0]. Each pass
        // replaces the value of the pass before.
        settings.setText(section, "Roles1", text);
        EXPECT_FALSE(ReadStageSettings(settings, "/x.tvl").roles[0]) << '"' << text << '"';
    }
    // A place is two numbers: 10001 and -1 are out of range, and a missing, extra or unreadable
    // part drops the whole place.
    for (const char* text : {"", "1", "10001 5", "-1 5", "5 x", "5 5 5"}) {
        settings.setText(section, "Position1", text);
        EXPECT_FALSE(ReadStageSettings(settings, "/x.tvl").positions[0]) << '"' << text << '"';
    }
    // A well-formed text under the same section and key is accepted, so the refusals above come
    // from the values themselves.
    settings.setText(section, "Roles1", "3 2 0 0;red 0-255:other;wheel 0-9:colour:00ff00");
    const std::optional<FixtureRoles> good = ReadStageSettings(settings, "/x.tvl").roles[0];
    // Stops when nothing was read, since the lines below dereference the optional.
    ASSERT_TRUE(good);
    EXPECT_EQ(good->channels.size(), 2u);
    EXPECT_EQ(good->channels[1].ranges[0].rgb, 0x00ff00u);
}

}  // namespace
}  // namespace tarvolin
