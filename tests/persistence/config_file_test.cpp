/*
 * Checks the text form of the configuration: one line of numbers, then free text that is carried
 * along unchanged. Most tests work on strings through SerializeConfig and ParseConfig; the last
 * ones go through ReadConfig and WriteConfig in a scratch directory. RecordingMessages is never
 * handed to the code under test, yet it collects the messages that code shows, so it has to exist
 * before the call whose messages are checked.
 */
#include "persistence/config_file.h"

#include <gtest/gtest.h>

#include "persistence/project_test_support.h"

namespace tarvolin {
namespace {

using testing_support::FileSizeLimit;
using testing_support::ReadBytes;
using testing_support::RecordingMessages;
using testing_support::ScratchDir;
using testing_support::WriteBytes;

// Gives the fields values that differ from the defaults, so a field lost in a round trip shows up
// as a difference. The negative receiveFirst, the port and the tail with bytes above 0x7f and a CR
// LF end cover the forms that are easiest to spoil. extraCount is left alone, since the writer
// decides it.
ConfigData unusualConfig() {
    ConfigData c;
    c.soundDevice = 2;
    c.inputLine = 3;
    c.inputVolume = 77;
    c.autoVolume = 0;
    c.warningsOn = 0;
    c.statisticsInterval = 60;
    c.autoRun = 1;
    c.outputMode = 3;
    c.autoEqualizer = 0;
    c.maxGain = 12;
    c.autoRestart = 1;
    c.adaptThreshold = 450;
    c.ledSignals = 1;
    c.reserveInput = 4;
    c.silenceLimit = 900;
    c.parallelPort = 0x278;
    c.out1Id = 12594;
    c.inId = 13108;
    c.numKeyboard = 1;
    c.out2Id = 14135;
    c.filterOn = 0;
    c.rejectValue = 7;
    c.rejectSlot = 3;
    c.receiveCount = 100;
    c.receiveFirst = -20;
    c.out1First = 10;
    c.out1Last = 300;
    c.out2First = 257;
    c.out2Last = 511;
    c.configTail = "\nnotes of the light man \xe8\xed\r\n";
    return c;
}

TEST(ConfigFile, WritesTheExactLineOfNumbersThenTheTail) {
    ConfigData c;
    c.parallelPort = 0x378;
    c.configTail = "\nfree text";
    // The 19th number, 11, counts the numbers that follow it, from numKeyboard to out2Last. The
    // port before it is written in hexadecimal without a prefix, so 0x378 appears as 378.
    EXPECT_EQ(SerializeConfig(c),
              "0 0 50 1 1 0 0 0 1 0 0 600 0 -1 14000 378 0 0 11 0 0 1 0 1 24 1 1 512 1 512 "
              "\nfree text");
}

TEST(ConfigFile, EveryFieldAndTheTailSurviveWriteAndRead) {
    const ConfigData c = unusualConfig();
    const ConfigData back = ParseConfig(SerializeConfig(c));
    EXPECT_EQ(back, c);
    EXPECT_EQ(back.extraCount, 11);
}

TEST(ConfigFile, TheTailStaysTheSameOverManyRuns) {
    // A hand-edited file: free text after the numbers, preceded by assorted white space.
    std::string bytes =
        "0 0 50 1 1 0 0 0 1 0 0 600 0 -1 14000 0 0 0 11 0 0 1 0 1 24 1 1 512 1 512"
        " \n\n  remember: \xff\x80 the dimmer pack\n";
    // The first pass may change the file: the blank, two line ends and two more blanks before
    // "remember" shrink to one line end. From then on the bytes must stay the same, or the tail
    // would grow or shrink at every run.
    bytes = SerializeConfig(ParseConfig(bytes));
    const ConfigData first = ParseConfig(bytes);
    EXPECT_EQ(first.configTail, "\nremember: \xff\x80 the dimmer pack\n");
    for (int run = 0; run < 3; ++run) {
        const std::string again = SerializeConfig(ParseConfig(bytes));
        EXPECT_EQ(again, bytes) << "run " << run;
        bytes = again;
    }
}

TEST(ConfigFile, ThePortIsHexadecimal) {
    const ConfigData c = ParseConfig("0 0 50 1 1 0 0 0 1 0 0 600 0 -1 14000 378 0 0 0 ");
    EXPECT_EQ(c.parallelPort, 0x378);
    // A port of -1 must also come back from its written form, although the field is read as
    // hexadecimal.
    ConfigData negative;
    negative.parallelPort = -1;
    EXPECT_EQ(ParseConfig(SerializeConfig(negative)).parallelPort, -1);
}

// One row for the parameterized test below: the text from the extra count onward, then the values
// expected in the fields that this count governs. Fields beyond the count are expected at their
// defaults, for example 24 and 1 for the receive window.
struct ExtraCountCase {
    const char* name;
    const char* extras;  // E and what follows it
    int numKeyboard, out2Id, filterOn, rejectValue, rejectSlot;
    int receiveCount, receiveFirst, out1First, out1Last, out2First, out2Last;
    bool complaint;
};

class ConfigExtraCount : public ::testing::TestWithParam<ExtraCountCase> {};

TEST_P(ConfigExtraCount, ReadsOnlyTheFieldsTheCountAllows) {
    const ExtraCountCase& k = GetParam();
    RecordingMessages messages;
    // The 18 numbers in front are the same for each row and end in 5 and 6, the two ids checked
    // first. They prove that a bad count does not harm what was read before it.
    const std::string bytes =
        std::string("1 1 50 1 1 0 0 0 1 0 0 600 0 -1 14000 0 5 6 ") + k.extras;
    const ConfigData c = ParseConfig(bytes);
    EXPECT_EQ(c.out1Id, 5);
    EXPECT_EQ(c.inId, 6);
    EXPECT_EQ(c.numKeyboard, k.numKeyboard);
    EXPECT_EQ(c.out2Id, k.out2Id);
    EXPECT_EQ(c.filterOn, k.filterOn);
    EXPECT_EQ(c.rejectValue, k.rejectValue);
    EXPECT_EQ(c.rejectSlot, k.rejectSlot);
    EXPECT_EQ(c.receiveCount, k.receiveCount);
    EXPECT_EQ(c.receiveFirst, k.receiveFirst);
    EXPECT_EQ(c.out1First, k.out1First);
    EXPECT_EQ(c.out1Last, k.out1Last);
    EXPECT_EQ(c.out2First, k.out2First);
    EXPECT_EQ(c.out2Last, k.out2Last);
    if (k.complaint) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "file 'config.dat' error");
        EXPECT_EQ(messages.shown[0].title, "");
        EXPECT_EQ(c.extraCount, 0);
    } else {
        EXPECT_TRUE(messages.shown.empty());
    }
}

// With a count of 5, the 200 and 10 that follow must not reach the receive window; with 7, the 99
// must not become out1First. A count of 201 is reported and drops all the extras, whereas a file
// that merely ends too early keeps 1, 9 and 0 and says nothing.
INSTANTIATE_TEST_SUITE_P(
    Counts, ConfigExtraCount,
    ::testing::Values(ExtraCountCase{"EndsAfterTheCountOfZero", "0 ", 0, 0, 1, 0, 1, 24, 1, 1, 512,
                                     1, 512, false},
                      ExtraCountCase{"FiveReadsUpToTheRejectSlot", "5 1 9 0 7 3 200 10 ", 1, 9, 0,
                                     7, 3, 24, 1, 1, 512, 1, 512, false},
                      ExtraCountCase{"SevenAddsTheReceiveWindow", "7 1 9 0 7 3 40 2 99 ", 1, 9, 0,
                                     7, 3, 40, 2, 1, 512, 1, 512, false},
                      ExtraCountCase{"ElevenReadsAll", "11 1 9 0 7 3 40 2 5 6 7 8 ", 1, 9, 0, 7, 3,
                                     40, 2, 5, 6, 7, 8, false},
                      ExtraCountCase{"AboveTwoHundredIsDamaged", "201 1 9 0 7 3 40 2 5 6 7 8 ", 0,
                                     0, 1, 0, 1, 24, 1, 1, 512, 1, 512, true},
                      ExtraCountCase{"FileCutInsideTheExtras", "11 1 9 0", 1, 9, 0, 0, 1, 24, 1, 1,
                                     512, 1, 512, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, ReadingCorrectsModeAndSilenceLimit) {
    struct Case {
        const char* mode;
        const char* silence;
        int expectedMode, expectedSilence;
    };
    // Mode 4 is the highest one kept; 5 and 200 fall back to 0. The silence limit has a lower
    // bound of 20, below which it becomes 14000, but 14000 is no upper bound: 14001 stays.
    for (const Case& k : {Case{"5", "19", 0, 14000}, Case{"4", "20", 4, 20},
                          Case{"200", "-3", 0, 14000}, Case{"1", "14001", 1, 14001}}) {
        const std::string bytes =
            std::string("0 0 50 1 1 0 0 ") + k.mode + " 1 0 0 600 0 -1 " + k.silence + " 0 0 0 0 ";
        const ConfigData c = ParseConfig(bytes);
        EXPECT_EQ(c.outputMode, k.expectedMode) << k.mode;
        EXPECT_EQ(c.silenceLimit, k.expectedSilence) << k.silence;
    }
}

TEST(ConfigFile, DamagedNumbersKeepTheDefaultsFromThereOn) {
    RecordingMessages messages;
    const ConfigData c = ParseConfig("3 4 x9 1 1");
    EXPECT_EQ(c.soundDevice, 3);
    EXPECT_EQ(c.inputLine, 4);
    EXPECT_EQ(c.inputVolume, 50);
    EXPECT_EQ(c.adaptThreshold, 600);
    EXPECT_EQ(c.out2Last, 512);
    // Reading stops at the first text that is no number. The rest goes into the tail, including
    // the two valid numbers, so the next save does not lose it and no later field gets a shifted
    // value.
    EXPECT_EQ(c.configTail, "\nx9 1 1");
    EXPECT_TRUE(messages.shown.empty());

    // An empty file differs from the plain defaults in two fields: no extras were counted, and the
    // tail is the bare line end.
    const ConfigData empty = ParseConfig("");
    ConfigData defaults;
    defaults.extraCount = 0;
    defaults.configTail = "\n";
    EXPECT_EQ(empty, defaults);
}

TEST(ConfigFile, MissingFileGivesTheDefaultsAndSaysSo) {
    ScratchDir dir;
    RecordingMessages messages;
    // Filled beforehand, so the comparison with a default ConfigData shows that a missing file
    // resets the caller's object instead of leaving it as it was.
    ConfigData c = unusualConfig();
    EXPECT_EQ(ReadConfig(dir.path(), c), ConfigReadResult::Missing);
    EXPECT_EQ(c, ConfigData{});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Config don't exist.");
    EXPECT_EQ(messages.shown[0].title, "Load");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
}

TEST(ConfigFile, WriteAndReadInTheProgramDirectory) {
    ScratchDir dir;
    RecordingMessages messages;
    ASSERT_TRUE(WriteConfig(dir.path(), unusualConfig()));
    EXPECT_EQ(ReadBytes(dir.file("config.dat")), SerializeConfig(unusualConfig()));
    ConfigData back;
    EXPECT_EQ(ReadConfig(dir.path(), back), ConfigReadResult::Read);
    EXPECT_EQ(back, unusualConfig());
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ConfigFile, AWriteThatFailsPartWayLeavesTheOldFile) {
    ScratchDir dir;
    RecordingMessages messages;
    const std::string old = "1 2 3 4 5 6 7 1 1 0 0 600 0 -1 14000 0 0 0 0 \nold tail";
    WriteBytes(dir.file("config.dat"), old);
    {
        FileSizeLimit limit(40);  // the new file is about twice as long
        EXPECT_FALSE(WriteConfig(dir.path(), unusualConfig()));
    }
    EXPECT_EQ(ReadBytes(dir.file("config.dat")), old);
    // The directory listing proves that the failed write leaves no partial file behind under
    // another name.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"config.dat"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Config can't be save.");
    EXPECT_EQ(messages.shown[0].title, "Config");
}

TEST(ConfigFile, AFolderThatCannotTakeTheFileFails) {
    ScratchDir dir;
    RecordingMessages messages;
    EXPECT_FALSE(WriteConfig(dir.file("no-such-folder"), ConfigData{}));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Config can't be save."});
}

}  // namespace
}  // namespace tarvolin
