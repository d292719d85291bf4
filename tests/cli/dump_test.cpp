/*
 * Checks the dump command on scene, chase and DJ button files, and on wrong arguments and
 * unreadable files. The good files are first saved through SaveScene, SaveChase and SaveDjFile, so
 * a test covers the path from data in memory through the file to the JSON. dump runs the command
 * in-process and returns the exit code with both streams; repeated builds the long runs of equal
 * values that the expected text needs.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli_args.h"
#include "cli_dump.h"
#include "scenes/dj_file.h"
#include "scenes/scene_files.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin::cli {
namespace {

using tarvolin::testing::ScratchFolder;
using tarvolin::testing::writeFile;

struct Output {
    int code;
    std::string out, err;
};

Output dump(const Args& args) {
    std::ostringstream out, err;
    const int code = runDump(args, out, err);
    return {code, out.str(), err.str()};
}

// "[v,v,...,v]" of n equal values.
std::string repeated(int value, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(value);
    return s + "]";
}

class DumpTest : public ::testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(DumpTest, SceneAsItsValues) {
    // The braces zero the whole universe, so only the first and last of the 512 values differ from
    // 0.
    DmxUniverse scene{};
    scene[0] = 255;
    scene[511] = 10;
    ASSERT_TRUE(SaveScene(folder.file("a.SC"), scene));
    const Output o = dump({folder.file("a.SC")});
    EXPECT_EQ(o.code, kExitOk) << o.err;
    // repeated(0, 510) has 510 digits, 509 commas and 2 brackets, 1021 characters. substr(1, 1019)
    // strips both brackets and leaves the zeros that stand between 255 and 10.
    EXPECT_EQ(o.out, "{\"type\":\"scene\",\"values\":[255," + repeated(0, 510).substr(1, 1019) +
                         ",10]}\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(DumpTest, ChaseWithAndWithoutAxisBlock) {
    ChaseData chase;
    chase.makeEmpty();
    chase.times[1] = 1.5f;
    // The channel comes first and the column second, so the 7 opens the second column. The
    // expected text writes "[7," and then 511 zeros whose own opening bracket is cut off by
    // substr(1).
    chase.at(0, 1) = 7;
    AxisChannelSets axis;
    axis.axisX.fill(1);
    ASSERT_TRUE(SaveChase(folder.file("axis.ch"), chase, &axis));
    ASSERT_TRUE(SaveChase(folder.file("plain.ch"), chase));

    const Output withAxis = dump({folder.file("axis.ch")});
    ASSERT_EQ(withAxis.code, kExitOk) << withAxis.err;
    const std::string columns = "{\"type\":\"chase\",\"columns\":[" + repeated(0, 512) + ",[7," +
                                repeated(0, 511).substr(1);
    EXPECT_EQ(withAxis.out.rfind(columns, 0), 0u);
    // Builds 22 times: 0, the 1.5 set above, and twenty of -1, one written out and 19 from the
    // lambda.
    const std::string times = ",\"times\":[0,1.5" + std::string(",-1") + [] {
        std::string s;
        for (int i = 0; i < 19; ++i)
            s += ",-1";
        return s;
    }() + "]";
    EXPECT_NE(withAxis.out.find(times + ",\"axisX\":" + repeated(1, 512) +
                                ",\"axisY\":" + repeated(0, 512) + "}\n"),
              std::string::npos);

    // A chase saved without axis sets must print null for both axes, which differs from the array
    // of zeros that axisY gives in the other file.
    const Output plain = dump({folder.file("plain.ch")});
    ASSERT_EQ(plain.code, kExitOk);
    EXPECT_NE(plain.out.find(times + ",\"axisX\":null,\"axisY\":null}\n"), std::string::npos);
}

TEST_F(DumpTest, DjSetListsTheButtonsOfTheFile) {
    // Button 0 is left untouched and must still be listed, with its default label and file name,
    // so that button 1 keeps its place.
    DjButtonSet set;
    set[1].content = kDjChase;
    set[1].solo = 1;
    set[1].label = "Drop \"1\" ň";
    set[1].fileName = "x.ch";
    ASSERT_TRUE(SaveDjFile(folder.file("set.dj"), set));
    const Output o = dump({folder.file("set.dj")});
    ASSERT_EQ(o.code, kExitOk) << o.err;
    EXPECT_EQ(o.out.rfind("{\"type\":\"dj\",\"buttons\":[{\"active\":0,\"solo\":0,\"content\":0,"
                          "\"scene\":" +
                              repeated(0, 512) + ",\"chase\":{\"columns\":[",
                          0),
              0u);
    EXPECT_NE(
        o.out.find(
            "\"label\":\"right button to set\",\"fileName\":\"empty\"},{\"active\":0,\"solo\":1,"
            "\"content\":2,"),
        std::string::npos);
    // The closing brackets belong to the match: button 1, the highest one set, is the last in the
    // output.
    EXPECT_NE(o.out.find("\"label\":\"Drop \\\"1\\\" ň\",\"fileName\":\"x.ch\"}]}\n"),
              std::string::npos);
}

TEST_F(DumpTest, BadUseOrBadFilesGiveOneLineAndExitTwo) {
    writeFile(folder.file("foreign.ch"), "\x89PNG\r\n");
    writeFile(folder.file("foreign.sc"), "hello");
    writeFile(folder.file("foreign.dj"), "");
    writeFile(folder.file("cut.ch"), "181008 10 3 512 \n" + std::string(100, 'x'));
    writeFile(folder.file("notes.txt"), "1 2 3");
    // The first three rows are wrong uses of the command line; the others are a missing file, a
    // folder, an unsupported extension and files whose content does not fit their extension.
    const Args cases[] = {
        {},
        {"--bogus", folder.file("a.sc")},
        {folder.file("a.sc"), folder.file("b.sc")},
        {folder.file("missing.sc")},
        {folder.path() + "/"},
        {folder.file("notes.txt")},
        {folder.file("foreign.ch")},
        {folder.file("foreign.sc")},
        {folder.file("foreign.dj")},
        {folder.file("cut.ch")},
    };
    for (const Args& args : cases) {
        const Output o = dump(args);
        const std::string shown = args.empty() ? "(none)" : args.front();
        EXPECT_EQ(o.code, kExitUsage) << shown;
        EXPECT_EQ(o.out, "") << shown;
        ASSERT_FALSE(o.err.empty()) << shown;
        // The first line feed must also be the last character, which means exactly one finished
        // line. The ASSERT above is needed because for empty text both sides would wrap to the
        // same value and the check would pass.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << shown << ": " << o.err;
    }
    // Asking for help is not an error: it exits with success and prints to standard output.
    const Output help = dump({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("usage: tarvolin-cli dump FILE"), std::string::npos);
}

}  // namespace
}  // namespace tarvolin::cli
