// tarvolin-cli fixtures: the definitions matching a search, their modes with channel counts, and
// a damaged definition reported on standard error without ending the list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "cli_args.h"
#include "cli_fixtures.h"

namespace tarvolin::cli {
namespace {

// Exit code and both output streams of one call, kept apart so a test can compare the listing
// exactly while a complaint about a damaged file lands in err.
struct Output {
    int code;
    std::string out, err;
};

// Calls runFixtures in this process with string streams; args is a copy because the folder option
// is added to it.
Output fixtures(Args args) {
    const char* source = std::getenv("TARVOLIN_SOURCE_DIR");
    // Without TARVOLIN_SOURCE_DIR the path is relative to the working directory, which must then
    // be the source root.
    args.insert(args.begin(),
                {"--folder", std::string(source ? source : ".") + "/tests/scenes/data/fixtures"});
    std::ostringstream out, err;
    const int code = runFixtures(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(FixturesCommand, ListsEveryMatchingDefinitionWithItsModesAndChannelCounts) {
    const Output all = fixtures({});
    EXPECT_EQ(all.code, kExitOk);
    // The exact match fixes order, indentation and totals, so a definition added to the folder
    // changes this text and the "of 3" in the next test.
    EXPECT_EQ(all.out,
              "Oldlight | Scanner (Scanner)\n"
              "    Standard: 5 channels\n"
              "Testlight | Head 8 (Moving Head)\n"
              "    8 Channel: 8 channels\n"
              "Testlight | Par RGBW (Color Changer)\n"
              "    4 Channel: 4 channels\n"
              "    6 Channel: 6 channels\n"
              "3 of 3 definitions, 1 file skipped\n");
    EXPECT_NE(all.err.find("Damaged-Truncated.qxf"), std::string::npos) << all.err;
}

TEST(FixturesCommand, SearchWordsNarrowTheListAndChannelsShowWhatEachDoes) {
    // Par RGBW matches "testlight" but not "HEAD" and is left out: a definition must match both
    // words, whatever their case.
    const Output head = fixtures({"--channels", "testlight", "HEAD"});
    EXPECT_EQ(head.code, kExitOk);
    EXPECT_EQ(head.out,
              "Testlight | Head 8 (Moving Head)\n"
              "    8 Channel: 8 channels\n"
              "        1. Pan [pan]\n"
              "        2. Tilt [tilt]\n"
              "        3. Dimmer [dimmer]\n"
              "        4. Color Wheel [colour wheel]\n"
              "        5. Gobo\n"
              "        6. Pan/Tilt Speed\n"
              "        7. Pan Fine [pan fine]\n"
              "        8. Tilt Fine [tilt fine]\n"
              "1 of 3 definitions, 1 file skipped\n");
    // A search without a match still prints the summary, with the skipped file counted.
    EXPECT_EQ(fixtures({"nothing-like-this"}).out, "0 of 3 definitions, 1 file skipped\n");
}

TEST(FixturesCommand, UnknownOptionIsAUsageError) {
    // The folder is valid here, so the option alone causes the error, and the message must name
    // it.
    const Output bad = fixtures({"--colour"});
    EXPECT_EQ(bad.code, kExitUsage);
    EXPECT_NE(bad.err.find("--colour"), std::string::npos);
}

}  // namespace
}  // namespace tarvolin::cli
