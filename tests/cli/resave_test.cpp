/*
 * Checks the resave command, which reads a project and writes it in the current format.
 * version17Project makes the old input, and the tests compare the bytes on disk before and after
 * commandResave. They cover the upgrade and its stability on a second pass, the need for
 * --in-place when source and target are one file, and the rule that a refused input or a failed
 * write leaves the target as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "persistence/project_file.h"
#include "persistence/project_test_support.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin::cli {
namespace {

using testing_support::FileSizeLimit;
using testing_support::ReadBytes;
using testing_support::ScratchDir;
using testing_support::WriteBytes;

// A version-17 project: the current layout with CR LF line ends and a Move Volume Speed whose
// speed is still on the old scale. No raw byte of it is a line feed, so the line ends can be
// made by replacing them.
std::string version17Project() {
    auto p = std::make_unique<ProjectDocument>();
    ClearSymptomTable(p->table);
    AddSymptom(p->table, 0, kMoveVolumeSpeed);
    // On reading, version 17 must turn this 15 into 20 x 2^0.25, about 23.78. A second conversion
    // would change it again, which is why the upgrade test compares the stored number.
    p->table.row(0).params[kSetting2] = 15.0f;
    p->table.row(0).targetName = "move.ch";
    p->records.fixtures[0].name = "Spot";
    p->records.toolTips[1] = "Pan";
    p->records.receiveCount = 24;
    p->records.receiveFirst = 1;
    std::string bytes = SerializeProject(p->table, p->records);
    std::string crlf;
    for (char c : bytes) {
        if (c == '\n')
            crlf.push_back('\r');
        crlf.push_back(c);
    }
    // Swaps the nine characters "20907 18 " for the same header with version 17. The length is
    // equal, so nothing behind it moves.
    crlf.replace(0, 9, "20907 17 ");
    return crlf;
}

class ResaveTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(ResaveTest, UpgradesAnOldProjectToTheCurrentFormat) {
    WriteBytes(dir.file("old.tvl"), version17Project());
    ASSERT_EQ(commandResave({dir.file("old.tvl"), dir.file("new.tvl")}), kExitOk);
    const std::string upgraded = ReadBytes(dir.file("new.tvl"));
    ASSERT_EQ(upgraded.substr(0, 9), "20907 18 ");
    EXPECT_EQ(upgraded.find('\r'), std::string::npos);

    auto p = std::make_unique<ProjectDocument>();
    const ProjectReadInfo info = ParseProject(upgraded, {}, p->table, p->records);
    EXPECT_TRUE(info.complete);
    // Must be an ASSERT, since the checks below read row 0.
    ASSERT_EQ(p->table.count(), 1);
    // Converted once, on reading the old file; the new file keeps the converted value.
    EXPECT_NEAR(p->table.row(0).params[kSetting2], 20.0 * std::pow(2.0, 0.25), 1e-4);
    EXPECT_EQ(p->table.row(0).targetName, "move.ch");
    EXPECT_EQ(p->records.fixtures[0].name, "Spot");
    EXPECT_EQ(p->records.toolTips[1], "Pan");
    EXPECT_EQ(info.receiveCount, 24);

    // A current project comes out byte for byte as it went in.
    ASSERT_EQ(commandResave({dir.file("new.tvl"), dir.file("again.tvl")}), kExitOk);
    // Equal bytes also prove that the speed is not converted again once the file says version 18.
    EXPECT_EQ(ReadBytes(dir.file("again.tvl")), upgraded);
}

TEST_F(ResaveTest, TheSameFileNeedsInPlace) {
    const std::string old = version17Project();
    WriteBytes(dir.file("show.tvl"), old);
    // The same file under a different spelling, so comparing the two path strings would not notice
    // it.
    const std::string other = dir.path() + "/./show.tvl";
    EXPECT_EQ(commandResave({dir.file("show.tvl"), other}), kExitUsage);
    EXPECT_EQ(commandResave({dir.file("show.tvl")}), kExitUsage);
    // Both refusals, with the target spelled out and with none given, must leave the source
    // untouched.
    EXPECT_EQ(ReadBytes(dir.file("show.tvl")), old);

    ASSERT_EQ(commandResave({dir.file("show.tvl"), other, "--in-place"}), kExitOk);
    EXPECT_EQ(ReadBytes(dir.file("show.tvl")).substr(0, 9), "20907 18 ");
    // Puts the old version back, as the call above has already upgraded the file; otherwise the
    // form with one path would have nothing to prove.
    WriteBytes(dir.file("show.tvl"), old);
    ASSERT_EQ(commandResave({dir.file("show.tvl"), "--in-place"}), kExitOk);
    EXPECT_EQ(ReadBytes(dir.file("show.tvl")).substr(0, 9), "20907 18 ");
}

TEST_F(ResaveTest, BadInputWritesNothing) {
    const std::string good = version17Project();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The second row keeps its valid header and loses the last 700 bytes, so the damage shows only
    // after reading has begun.
    const Case cases[] = {
        {"foreign.tvl", "<html>not a show</html>"},
        {"cut.tvl", good.substr(0, good.size() - 700)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteBytes(dir.file(k.name), k.bytes);
        EXPECT_EQ(commandResave({dir.file(k.name), dir.file("out.tvl")}), kExitUsage);
        // Checked after each case because the cases share one target name.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tvl")));
    }
    EXPECT_EQ(commandResave({dir.file("missing.tvl"), dir.file("out.tvl")}), kExitUsage);
    EXPECT_EQ(commandResave({dir.file("cut.tvl"), dir.file("out.tvl"), "--bogus"}), kExitUsage);
    EXPECT_EQ(commandResave({}), kExitUsage);
}

TEST_F(ResaveTest, AFailedWriteKeepsTheOldTarget) {
    WriteBytes(dir.file("old.tvl"), version17Project());
    WriteBytes(dir.file("target.tvl"), "previous contents");
    {
        // Set after both files are written, so it applies to the command's own output. The input
        // is good here, hence kExitFailure and not kExitUsage.
        FileSizeLimit limit(1000);
        EXPECT_EQ(commandResave({dir.file("old.tvl"), dir.file("target.tvl")}), kExitFailure);
    }
    // A target opened and overwritten directly would by now be empty or partly written.
    EXPECT_EQ(ReadBytes(dir.file("target.tvl")), "previous contents");
}

}  // namespace
}  // namespace tarvolin::cli
