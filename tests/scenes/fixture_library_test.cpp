// Fixture definitions of the installed lighting library: what a mode brings to the patch (channel
// names, pan and tilt), what is refused, how the folders are searched, and every definition of
// the real library when the package is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/fixture_library.h"
#include "scenes/fixture_patch.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

// The environment variable names the source tree; without it the tests expect to be run from the
// top of that tree.
std::string TestDefinitions() {
    const char* source = std::getenv("TARVOLIN_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/scenes/data/fixtures";
}

std::vector<std::string> ChannelNames(const FixtureMode& mode) {
    std::vector<std::string> names;
    for (const FixtureChannel& channel : mode.channels)
        names.push_back(channel.name);
    return names;
}

// Names are compared exactly. The pointer leads into the definition's own list, so the definition
// must outlive it; null means no mode has that name.
const FixtureMode* ModeNamed(const FixtureDefinition& definition, const std::string& name) {
    for (const FixtureMode& mode : definition.modes) {
        if (mode.name == name)
            return &mode;
    }
    return nullptr;
}

class FixtureLibraryTest : public ::testing::Test {
protected:
    // The library is read anew for each test, and the reader's complaints go to the stream that
    // the damaged file test inspects.
    void SetUp() override { library = FixtureLibrary::Load({TestDefinitions()}, warnings); }

    // Returns the single hit of a search, as a reference into the library member. EXPECT is used
    // because ASSERT needs a function returning void. After a failed search the static empty
    // definition keeps the returned reference valid, so the test goes on and reports its own
    // failures.
    const FixtureDefinition& only(const std::string& search) {
        const std::vector<const FixtureDefinition*> found = library.search(search);
        EXPECT_EQ(found.size(), 1u) << search;
        static const FixtureDefinition none;
        return found.empty() ? none : *found.front();
    }

    std::ostringstream warnings;
    FixtureLibrary library;
};

TEST_F(FixtureLibraryTest, DamagedFileIsSkippedWithOneLineAndTheOthersAreRead) {
    ASSERT_EQ(library.definitions().size(), 3u);
    EXPECT_EQ(library.skipped(), 1);
    const std::string text = warnings.str();
    EXPECT_NE(text.find("Damaged-Truncated.qxf: not well-formed XML"), std::string::npos) << text;
    // Counting line breaks shows that the damaged file gives exactly one line and that the
    // readable files give none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // Maker, then model.
    EXPECT_EQ(library.definitions()[0].model, "Scanner");
    EXPECT_EQ(library.definitions()[1].model, "Head 8");
    EXPECT_EQ(library.definitions()[2].model, "Par RGBW");
}

TEST_F(FixtureLibraryTest, RgbwParModeHasItsFourChannelsNamedFromTheFile) {
    const FixtureDefinition& par = only("testlight par");
    EXPECT_EQ(par.manufacturer, "Testlight");
    EXPECT_EQ(par.type, "Color Changer");
    const FixtureMode* mode = ModeNamed(par, "4 Channel");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(ChannelNames(*mode), (std::vector<std::string>{"Red", "Green", "Blue", "White"}));
    // This must stop the test on failure, since the next line dereferences the same lookup.
    ASSERT_NE(ModeNamed(par, "6 Channel"), nullptr);
    EXPECT_EQ(ModeNamed(par, "6 Channel")->channels.size(), 6u);
}

TEST_F(FixtureLibraryTest, MovingHeadModePutsItsCoarsePanAndTiltIntoTheAxisSets) {
    const FixtureDefinition& head = only("head 8");
    // The mode with a gap in its numbers cannot be patched and is left out.
    ASSERT_EQ(head.modes.size(), 1u);
    const FixtureMode& mode = head.modes.front();
    EXPECT_EQ(ChannelNames(mode),
              (std::vector<std::string>{"Pan", "Tilt", "Dimmer", "Color Wheel", "Gobo",
                                        "Pan/Tilt Speed", "Pan Fine", "Tilt Fine"}));

    ToolTipTexts tips;
    // Arrays count from 0 and addresses from 1, so eight channels from address 17 fill indexes 16
    // to 23. The entries at 15 and 24 are the neighbours that must stay as they are.
    tips[15] = "before";
    tips[24] = "behind";
    AxisChannelSets axis;
    // Index 18 is the mode's third channel, the dimmer. Patching must clear old axis marks in its
    // range as well as set new ones, or the dimmer would still be treated as pan.
    axis.axisX[18] = 1;  // an earlier fixture's pan where the dimmer now is
    ApplyLibraryMode(mode, 17, 8, tips, axis);

    EXPECT_EQ(tips[16], "Pan");
    EXPECT_EQ(tips[17], "Tilt");
    EXPECT_EQ(tips[23], "Tilt Fine");
    EXPECT_EQ(tips[15], "before");
    EXPECT_EQ(tips[24], "behind");
    // The whole universe is compared, so each set must hold exactly one channel. This also shows
    // that Pan Fine at index 22 and Tilt Fine at index 23 are left out.
    for (int i = 0; i < kDmxChannels; ++i) {
        EXPECT_EQ(axis.axisX[static_cast<std::size_t>(i)] != 0, i == 16) << "channel " << i + 1;
        EXPECT_EQ(axis.axisY[static_cast<std::size_t>(i)] != 0, i == 17) << "channel " << i + 1;
    }
}

TEST_F(FixtureLibraryTest, OlderDefinitionsMarkPanAndTiltWithGroupsOfByteZero) {
    const FixtureDefinition& scanner = only("oldlight");
    ASSERT_EQ(scanner.modes.size(), 1u);
    const std::vector<FixtureChannel>& channels = scanner.modes.front().channels;
    // The count must be certain before the loop, which uses the same index for the five expected
    // values.
    ASSERT_EQ(channels.size(), 5u);
    const ChannelAxis expected[] = {ChannelAxis::None, ChannelAxis::Pan, ChannelAxis::None,
                                    ChannelAxis::Tilt, ChannelAxis::None};
    for (std::size_t j = 0; j < channels.size(); ++j)
        EXPECT_EQ(channels[j].axis, expected[j]) << channels[j].name;
}

TEST_F(FixtureLibraryTest, LibraryModePatchedNearTheEndStopsAtChannel512) {
    const FixtureMode& mode = only("head 8").modes.front();
    ToolTipTexts tips;
    AxisChannelSets axis;
    // Eight channels from address 511 would run to index 517, but the arrays end at 511. Only the
    // first two channels fit, and they happen to be pan and tilt.
    ApplyLibraryMode(mode, 511, 8, tips, axis);
    EXPECT_EQ(tips[510], "Pan");
    EXPECT_EQ(tips[511], "Tilt");
    EXPECT_EQ(axis.axisX[510], 1);
    EXPECT_EQ(axis.axisY[511], 1);
    // A count below the mode's leaves the rest alone.
    ToolTipTexts fewer;
    // The count of 1 wins over the mode's eight channels, so "Tilt" is not written to the second
    // entry.
    ApplyLibraryMode(mode, 1, 1, fewer, axis);
    EXPECT_EQ(fewer[0], "Pan");
    EXPECT_EQ(fewer[1], "");
}

TEST_F(FixtureLibraryTest, SearchNeedsEveryWordInMakerOrModelIgnoringCase) {
    struct Case {
        const char* text;
        std::size_t matches;
    };
    // Words match as parts of a name, so "light" finds all three definitions. Extra blanks do not
    // matter and an empty text finds everything. "testlight scanner" finds nothing because no
    // single definition holds both words, though each word occurs in the library.
    for (const Case& c : {Case{"", 3}, Case{"TESTLIGHT", 2}, Case{"  par   rgbw ", 1},
                          Case{"testlight scanner", 0}, Case{"light", 3}, Case{"strobe", 0}}) {
        EXPECT_EQ(library.search(c.text).size(), c.matches) << '"' << c.text << '"';
    }
}

TEST(FixtureLibraryFolders, UsersOwnDefinitionReplacesTheSystemsAndMissingFoldersAreNoError) {
    testing::ScratchFolder user;
    std::string par = testing::readFile(TestDefinitions() + "/Testlight/Testlight-Par-RGBW.qxf");
    const std::string from = "<Mode Name=\"4 Channel\">";
    // If the mode's opening tag were no longer in the test data, find would return npos and
    // replace would throw, so the test cannot go on with an unchanged copy.
    par.replace(par.find(from), from.size(), "<Mode Name=\"Mine\">");
    testing::writeFile(user.file("my-par.qxf"), par);
    testing::writeFile(user.file("notes.txt"), "not a definition");

    std::ostringstream warnings;
    // Order matters: the later folder wins when maker and model are the same, so the user's folder
    // stands last. The missing folder between them must not stop the reading.
    const FixtureLibrary library =
        FixtureLibrary::Load({TestDefinitions(), user.path() + "/missing", user.path()}, warnings);
    const std::vector<const FixtureDefinition*> found = library.search("par rgbw");
    // The changed copy keeps its maker and model, so it takes the place of the first definition
    // and does not appear beside it.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->path, user.file("my-par.qxf"));
    EXPECT_NE(ModeNamed(*found.front(), "Mine"), nullptr);
    EXPECT_EQ(library.skipped(), 1);  // the damaged one only; notes.txt is no definition file
}

TEST(FixtureLibraryFolders, StandardFoldersAreTheSystemLibraryAndTheUsersOwn) {
    EXPECT_EQ(
        StandardFixtureFolders("/home/op"),
        (std::vector<std::string>{"/usr/share/qlcplus/fixtures", "/home/op/.qlcplus/fixtures"}));
    // With no home folder known, only the system path is returned; joining the empty text would
    // give a path at the root.
    EXPECT_EQ(StandardFixtureFolders(""),
              (std::vector<std::string>{"/usr/share/qlcplus/fixtures"}));
}

TEST(FixtureDefinitionText, DefinitionsThatCannotBePatchedAreRefusedWithAReason) {
    // Left open so that each case can add its own modes. Channel A is already declared, so the
    // cases built on this fail because of the mode and not because of an unknown channel.
    const std::string head =
        "<FixtureDefinition><Manufacturer>M</Manufacturer><Model>X</Model>"
        "<Channel Name=\"A\"/>";
    struct Case {
        const char* what;
        std::string xml;
    };
    // Channel numbers start at 0, so 511 is the last one in a universe and 512 is refused. The
    // last case is one byte over the size limit.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not XML", "\x01\x02garbage"},
        {"another document", "<Workspace><Model>X</Model></Workspace>"},
        {"no model",
         "<FixtureDefinition><Manufacturer>M</Manufacturer>"
         "<Mode Name=\"m\"><Channel Number=\"0\">A</Channel></Mode></FixtureDefinition>"},
        {"no mode", head + "</FixtureDefinition>"},
        {"empty mode", head + "<Mode Name=\"m\"/></FixtureDefinition>"},
        {"channel without number",
         head + "<Mode Name=\"m\"><Channel>A</Channel></Mode></FixtureDefinition>"},
        {"number twice", head + "<Mode Name=\"m\"><Channel Number=\"0\">A</Channel>"
                                "<Channel Number=\"0\">A</Channel></Mode></FixtureDefinition>"},
        {"negative number",
         head + "<Mode Name=\"m\"><Channel Number=\"-1\">A</Channel></Mode></FixtureDefinition>"},
        {"beyond a universe",
         head + "<Mode Name=\"m\"><Channel Number=\"512\">A</Channel></Mode></FixtureDefinition>"},
        {"too large", std::string(kMaxFixtureDefinitionBytes + 1, ' ')},
    };
    for (const Case& c : cases) {
        const FixtureReadResult result = ParseFixtureDefinition(c.xml);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
    }
    // Blanks around both names are trimmed. A channel that the mode uses but the definition never
    // describes is still accepted and keeps the name given in the mode.
    const FixtureReadResult good = ParseFixtureDefinition(
        head +
        "<Mode Name=\" m \"><Channel Number=\"0\"> Undescribed </Channel></Mode>"
        "</FixtureDefinition>");
    // Reading must have succeeded before front() is used, which is undefined on an empty list.
    ASSERT_TRUE(good.ok) << good.error;
    EXPECT_EQ(good.definition.modes.front().name, "m");
    EXPECT_EQ(good.definition.modes.front().channels.front().name, "Undescribed");
}

TEST(FixtureDefinitionText, MissingFileIsAnErrorNotACrash) {
    const FixtureReadResult result = ReadFixtureDefinition("/nonexistent/x.qxf");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cannot be opened");
}

// The library lighting users have installed: every definition is read or skipped with a
// reason, and the moving heads among them bring their pan and tilt along.
TEST(InstalledFixtureLibrary, EveryDefinitionIsReadOrSkippedWithAReason) {
    // A machine without the package skips the test, but a folder that exists and holds no
    // definitions fails it, since 0 is not greater than 0 in the checks at the end.
    if (!std::filesystem::is_directory(kSystemFixtureFolder))
        GTEST_SKIP() << "package qlcplus-data is not installed";
    std::size_t files = 0;
    // The comparison adds 1 for a match and 0 otherwise, giving a file count that does not depend
    // on the library's own search.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSystemFixtureFolder))
        files += entry.path().extension() == ".qxf";
    std::ostringstream warnings;
    const FixtureLibrary library = FixtureLibrary::Load({kSystemFixtureFolder}, warnings);
    std::size_t modes = 0, heads = 0, headsWithAxes = 0;
    for (const FixtureDefinition& definition : library.definitions()) {
        modes += definition.modes.size();
        if (definition.type != "Moving Head")
            continue;
        ++heads;
        bool both = false;
        for (const FixtureMode& mode : definition.modes) {
            // The flags start again for each mode because pan and tilt must occur in the same one;
            // a head with pan in one mode and tilt in another does not count.
            bool pan = false, tilt = false;
            for (const FixtureChannel& channel : mode.channels) {
                pan = pan || channel.axis == ChannelAxis::Pan;
                tilt = tilt || channel.axis == ChannelAxis::Tilt;
            }
            both = both || (pan && tilt);
        }
        headsWithAxes += both;
    }
    std::cout << "qlcplus-data: " << files << " files, " << library.definitions().size()
              << " definitions read with " << modes << " modes, " << library.skipped()
              << " skipped; " << headsWithAxes << " of " << heads
              << " moving heads with a mode that has pan and tilt\n"
              << warnings.str();
    ::testing::Test::RecordProperty("definitions", static_cast<int>(library.definitions().size()));
    ::testing::Test::RecordProperty("skipped", library.skipped());
    // Same maker and model in two files counts once.
    EXPECT_LE(library.definitions().size() + static_cast<std::size_t>(library.skipped()), files);
    // More than nine tenths of the files must be readable: with 1000 files, at least 901
    // definitions.
    EXPECT_GT(library.definitions().size(), files * 9 / 10);
    // The share is taken in whole numbers: of 200 moving heads, at least 191 need a mode with both
    // axes.
    EXPECT_GT(headsWithAxes, heads * 95 / 100);
}

}  // namespace
}  // namespace tarvolin
