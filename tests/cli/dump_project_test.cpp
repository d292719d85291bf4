/*
 * Runs the dump command in-process on projects and on config.dat and compares the JSON it prints.
 * Each test writes bytes into a scratch directory, made by the project's own serializers or
 * spoiled by hand, and passes the path to dump, which returns the exit code with both output
 * streams. smallProject supplies the good project and, cut or altered, two of the damaged ones.
 * The long output is checked in pieces: its start, chosen fragments, counts of keys and its exact
 * end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "cli_args.h"
#include "cli_dump.h"
#include "persistence/config_file.h"
#include "persistence/project_file.h"
#include "persistence/project_test_support.h"

namespace tarvolin::cli {
namespace {

using testing_support::ScratchDir;
using testing_support::WriteBytes;

struct Output {
    int code;
    std::string out, err;
};

// runDump takes its streams as parameters, so string streams collect the text and no capture of
// the process output is needed.
Output dump(const std::string& path) {
    std::ostringstream out, err;
    const int code = runDump({path}, out, err);
    return {code, out.str(), err.str()};
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Gives a few fields in each section distinct values, so that the dump shows whether they land
// under the right key and position. The rest keeps its defaults, which the tests also rely on.
std::string smallProject() {
    auto p = std::make_unique<ProjectDocument>();
    ClearSymptomTable(p->table);
    AddSymptom(p->table, 0, 21);
    AddSymptom(p->table, 1, 60);  // not a kind of the catalogue: read back as kind 0
    // The quotes and the accented letter test JSON escaping and text outside ASCII; the dump must
    // show the quotes with backslashes and the letter unchanged.
    p->table.row(0).targetName = "pohyb \"rychlý\".ch";
    p->table.row(0).scene[4] = 200;
    DjButton& b = p->records.djButtons[1];
    b.solo = 1;
    b.content = 2;
    b.label = "Strobe";
    b.fileName = "strobe.ch";
    // Index 2 is the third fixture. Its name is left alone, and the dump is expected to show the
    // default "Fixtures 3".
    p->records.fixtures[2].firstAddress = 17;
    p->records.fixtures[2].lastAddress = 24;
    p->records.toolTips[7] = "Dimmer";
    p->records.toolTips[300] = "Tilt";
    p->records.axis.axisX[0] = 1;
    p->records.djFilePath = "";
    return SerializeProject(p->table, p->records);
}

class DumpProjectTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(DumpProjectTest, PrintsTheListTheButtonsTheFixturesAndTheTips) {
    const std::string path = dir.file("show.TVL");
    WriteBytes(path, smallProject());
    const Output o = dump(path);
    ASSERT_EQ(o.code, kExitOk) << o.err;
    EXPECT_EQ(o.err, "");
    // rfind with position 0 can match only at the very start, so comparing with 0 is a prefix
    // test. The scene fragment shows the 200 set at index 4, after four zeros.
    EXPECT_EQ(o.out.rfind("{\"type\":\"project\",\"signature\":20907,\"layout\":\"current\","
                          "\"version\":18,\"symptomCounter\":2,\"entries\":[{\"kind\":21,"
                          "\"params\":[0,26,20,0,0,0,0,0,0,0],\"scene\":[0,0,0,0,200,0",
                          0),
              0u)
        << o.out.substr(0, 200);
    EXPECT_EQ(occurrences(o.out, "\"kind\":"), 2);
    EXPECT_NE(o.out.find("{\"kind\":0,\"params\":[0,102,5,0,0,0,0,0,0,1]"), std::string::npos);
    EXPECT_NE(o.out.find("\"targetName\":\"pohyb \\\"rychlý\\\".ch\""), std::string::npos);
    // Two buttons are in the file: the first holds nothing, the second the strobe chase.
    EXPECT_EQ(occurrences(o.out, "\"label\":"), 2);
    EXPECT_NE(o.out.find("{\"active\":0,\"solo\":1,\"content\":2,\"scene\":["), std::string::npos);
    EXPECT_NE(o.out.find("\"label\":\"Strobe\",\"fileName\":\"strobe.ch\"}]"), std::string::npos);
    // The whole fixture table is printed, 16 entries, although smallProject changes just one.
    EXPECT_EQ(occurrences(o.out, "\"firstAddress\":"), 16);
    EXPECT_NE(o.out.find("{\"firstAddress\":17,\"lastAddress\":24,\"name\":\"Fixtures 3\","
                         "\"selected\":0}"),
              std::string::npos);
    EXPECT_NE(o.out.find("\"axisX\":[1,0,0"), std::string::npos);
    EXPECT_NE(o.out.find("\"djFile\":\"notDef\""), std::string::npos);
    const std::string ending = ",\"toolTips\":{\"7\":\"Dimmer\",\"300\":\"Tilt\"}}\n";
    // Guards the subtraction below: with shorter output it would wrap around and substr would
    // throw. Comparing the tail shows that tips 7 and 300 are the only ones listed and that
    // nothing follows the closing brace.
    ASSERT_GT(o.out.size(), ending.size());
    EXPECT_EQ(o.out.substr(o.out.size() - ending.size()), ending);
}

TEST_F(DumpProjectTest, ForeignAndDamagedProjectsGiveOneLineAndExitTwo) {
    const std::string good = smallProject();
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // The last two rows start as real projects: one loses its second half, the other is cut at the
    // line holding F, which is replaced by X. They must be reported as damaged, unlike the first
    // two, which are not recognized as projects.
    const Case cases[] = {
        {"text.tvl", "just some notes\n", "not a Tarvolin project"},
        {"empty.tvl", "", "not a Tarvolin project"},
        {"cut.tvl", good.substr(0, good.size() / 2), "damaged project"},
        {"nomarker.tvl", good.substr(0, good.find("\nF\n")) + "\nX\n", "damaged project"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteBytes(dir.file(k.name), k.bytes);
        const Output o = dump(dir.file(k.name));
        EXPECT_EQ(o.code, kExitUsage);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(k.says), std::string::npos) << o.err;
        // Counting line feeds proves that the reason takes a single line.
        EXPECT_EQ(occurrences(o.err, "\n"), 1);
    }
}

TEST_F(DumpProjectTest, ConfigPrintsItsThirtyFieldsAndTheTail) {
    ConfigData c;
    // Hexadecimal 378 is 3 x 256 + 7 x 16 + 8 = 888, the decimal form expected in the JSON.
    c.parallelPort = 0x378;
    c.out2Last = 400;
    // The byte e8 must come out as č, its meaning in Windows-1250 and ISO 8859-2, and the line
    // feed as the two characters \n.
    c.configTail = "\nnote: \xe8";
    WriteBytes(dir.file("config.dat"), SerializeConfig(c));
    const Output o = dump(dir.file("config.dat"));
    ASSERT_EQ(o.code, kExitOk) << o.err;
    EXPECT_EQ(o.out.rfind("{\"type\":\"config\",\"soundDevice\":0,\"inputLine\":0,", 0), 0u);
    EXPECT_NE(o.out.find(",\"parallelPort\":888,"), std::string::npos);
    EXPECT_NE(o.out.find(",\"extraCount\":11,\"numKeyboard\":0,"), std::string::npos);
    EXPECT_NE(o.out.find(",\"out2First\":1,\"out2Last\":400,\"tail\":\"\\nnote: č\"}\n"),
              std::string::npos)
        << o.out;
    // Counts a quote followed by a colon, which ends each key. The colon inside the tail text
    // follows a letter and is not counted.
    EXPECT_EQ(occurrences(o.out, "\":"), 32);  // type, thirty fields, tail

    // These are 19 numbers, fewer than the thirty fields of a whole file, so the config has to be
    // refused and not filled up with defaults.
    WriteBytes(dir.file("config.dat"), "0 0 50 1 1 0 0 0 1 0 0 600 0 -1 14000 0 0 0 900 ");
    EXPECT_EQ(dump(dir.file("config.dat")).code, kExitUsage);
    WriteBytes(dir.file("config.dat"), "[section]\nkey=value\n");
    const Output foreign = dump(dir.file("config.dat"));
    EXPECT_EQ(foreign.code, kExitUsage);
    EXPECT_NE(foreign.err.find("not a config.dat"), std::string::npos);
}

}  // namespace
}  // namespace tarvolin::cli
