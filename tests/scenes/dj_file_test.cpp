/*
 * The tests turn sets of DJ buttons into bytes and back, in memory and through files, and compare
 * the results field by field. Two helpers build the input: one makes blank numbered buttons, the
 * other fills the first few with varied data that is awkward for a text format. Saving decides how
 * many buttons are written and cleans the texts. Loading clears what the file does not supply and
 * brings buttons back switched off. The remaining cases check cut, damaged, missing and unwritable
 * files.
 */
#include "scenes/dj_file.h"

#include <gtest/gtest.h>

#include <string>

#include "scenes/scene_files.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

using testing::readFile;
using testing::RecordingMessages;
using testing::ScratchFolder;
using testing::writeFile;

DjButtonSet freshSet() {
    DjButtonSet set;
    for (int i = 0; i < kDjButtons; ++i)
        set[static_cast<std::size_t>(i)].index = i;
    return set;
}

// A set whose first `count` buttons carry every kind of content, scene and chase bytes 10 and 13
// among them, and Central European labels.
DjButtonSet showSet(int count) {
    DjButtonSet set = freshSet();
    for (int i = 0; i < count; ++i) {
        DjButton& b = set[static_cast<std::size_t>(i)];
        // Only button 1 is switched on, so a round trip can show that this state is not restored.
        b.active = i == 1;
        b.solo = i % 2;
        b.content = i % 5;
        // Channels 0 and 1 get 10 and 13, the line feed and carriage return codes. A reader that
        // treated scene data as text would skip or split on them.
        for (int c = 0; c < kDmxChannels; ++c)
            b.scene[static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(c < 2 ? 10 + 3 * c : c + i);
        // Scene counts run from 0 to 20 and then start again: button 20 has 20 scenes, button 21
        // has none.
        const int scenes = i % 21;
        b.chase.times[0] = 0.0f;
        // The loop includes column 0, the start column, so a chase with no scenes still has one
        // filled column.
        for (int k = 0; k <= scenes; ++k) {
            for (int c = 0; c < kDmxChannels; ++c)
                b.chase.at(c, k) = static_cast<std::uint8_t>(c == 0 ? 13 : c == 1 ? 10 : c * k);
            if (k > 0)
                b.chase.times[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k);
        }
        b.label = "Žlutá ň " + std::to_string(i);
        b.fileName = "show" + std::to_string(i) + ".ch";
    }
    return set;
}

class DjFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    RecordingMessages messages;
    // Members are initialised in the order they are declared, so this must stay below the folder
    // it takes its path from.
    std::string path = folder.file("set.dj");
};

TEST_F(DjFileTest, SetRoundTripsSwitchedOffWithCleanedTexts) {
    for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
        const DjButtonSet saved = showSet(kDjButtons);
        std::string bytes;
        AppendDjSection(bytes, saved, lineEnd);
        DjButtonSet loaded = freshSet();
        FormatScanner scanner(bytes);
        ASSERT_TRUE(ReadDjSection(scanner, loaded));
        // The reader must use up exactly what the writer produced; a leftover byte would shift
        // whatever follows the section.
        EXPECT_TRUE(scanner.atEnd());
        for (int i = 0; i < kDjButtons; ++i) {
            DjButton expected = saved[static_cast<std::size_t>(i)];
            expected.active = 0;
            // The two spaces in the middle are the replaced á and the space that was there before.
            expected.label = " lut  ň " + std::to_string(i);  // Ž and á cannot be kept
            const DjButton& got = loaded[static_cast<std::size_t>(i)];
            EXPECT_EQ(got.index, i);
            EXPECT_EQ(got.active, 0);
            EXPECT_EQ(got.solo, expected.solo);
            EXPECT_EQ(got.content, expected.content);
            EXPECT_EQ(got.scene, expected.scene);
            EXPECT_EQ(got.chase, expected.chase) << i;
            EXPECT_EQ(got.label, expected.label);
            EXPECT_EQ(got.fileName, expected.fileName);
        }
    }
}

TEST_F(DjFileTest, OneButtonFileByteForByte) {
    DjButtonSet set = freshSet();
    set[0].content = kDjScene;
    set[0].solo = 1;
    set[0].scene[0] = 10;
    set[0].label = "Intro";
    set[0].fileName = "a.sc";
    ASSERT_TRUE(SaveDjFile(path, set));
    // Built from a count because a plain literal would end at its first zero byte.
    std::string scene(kDmxChannels, '\0');
    scene[0] = 10;
    // The chase part is the number 1 followed by two columns, the start column and scene 1. Each
    // column is 512 raw bytes and then its time as text. The label and the file name follow on
    // lines of their own.
    const std::string zeros(kDmxChannels, '\0');
    // A cleared chase has every time at -1, the start column's too.
    EXPECT_EQ(readFile(path), "1 0 1 1 " + scene + "1 " + zeros + "-1.000000 " + zeros +
                                  "-1.000000 \r\n\r\nIntro\r\na.sc\r\n");
}

TEST_F(DjFileTest, CountEndsAtTheLastButtonWithAFile) {
    DjButtonSet set = showSet(3);
    set[1].fileName.clear();  // a gap before the last file still counts
    ASSERT_TRUE(SaveDjFile(path, set));
    EXPECT_EQ(readFile(path).substr(0, 2), "3 ");

    DjButtonSet loaded = showSet(kDjButtons);  // buttons 4..24 must come back cleared
    ASSERT_TRUE(LoadDjFile(path, loaded));
    // The nameless button inside the count is written with a placeholder, so its name comes back
    // as "empty" and not as an empty string.
    EXPECT_EQ(loaded[1].fileName, "empty");
    EXPECT_EQ(loaded[2].fileName, "show2.ch");
    for (int i = 3; i < kDjButtons; ++i) {
        DjButton cleared;
        cleared.index = i;
        const DjButton& b = loaded[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.content, kDjNone);
        EXPECT_EQ(b.label, kDjDefaultLabel);
        EXPECT_EQ(b.fileName, "");
        EXPECT_EQ(b.scene, cleared.scene);
        EXPECT_EQ(b.chase, cleared.chase);
        EXPECT_EQ(b.restart, 1);
    }

    // With no file name in the whole set the count is zero and no button record follows.
    ASSERT_TRUE(SaveDjFile(path, freshSet()));
    EXPECT_EQ(readFile(path), "0 \r\n");
}

TEST_F(DjFileTest, TextsKeepTheirLengthAndLeadingSpaces) {
    struct Case {
        std::string label, fileName;
        std::string loadedLabel, loadedFileName;
    };
    // Each character that cannot be kept becomes one replacement character, however many bytes it
    // takes in UTF-8: five accented letters give five spaces. The CR LF pair likewise becomes two
    // spaces.
    const Case cases[] = {
        {"ěščřž", "x", "     ", "x"},
        {"", "", "empty", "empty"},
        {"empty", "f.sc", "empty", "f.sc"},
        {"   spaced", "a/b\\c*.sc", "   spaced", "a b c .sc"},
        {"日本", "f", "??", "f"},                           // outside the code page
        {"two\nlines", "f\r\n.sc", "two lines", "f  .sc"},  // a break would shift later texts
    };
    for (const Case& c : cases) {
        DjButtonSet set = freshSet();
        set[0].label = c.label;
        set[0].fileName = c.fileName;
        // The count ends at the last button with a file name, so without this second name button 0
        // would not be written at all.
        if (c.fileName.empty())
            set[1].fileName = "keeps D at 2";
        ASSERT_TRUE(SaveDjFile(path, set));
        DjButtonSet loaded = freshSet();
        ASSERT_TRUE(LoadDjFile(path, loaded));
        EXPECT_EQ(loaded[0].label, c.loadedLabel) << c.label;
        EXPECT_EQ(loaded[0].fileName, c.loadedFileName) << c.fileName;
        EXPECT_EQ(set[0].label, c.label);  // the records themselves are not cleaned
    }
}

TEST_F(DjFileTest, CountsOfZeroOrLessLeaveTheButtons) {
    // A positive count clears the buttons behind it, but zero or less returns success before any
    // clearing and still hands back the path.
    for (const char* file : {"0 \r\n", "-3 \r\n"}) {
        writeFile(path, file);
        DjButtonSet buttons = showSet(4);
        const DjButtonSet before = buttons;
        std::string djPath;
        ASSERT_TRUE(LoadDjFile(path, buttons, &djPath));
        EXPECT_EQ(djPath, path);
        for (int i = 0; i < kDjButtons; ++i) {
            EXPECT_EQ(buttons[static_cast<std::size_t>(i)].label,
                      before[static_cast<std::size_t>(i)].label);
            EXPECT_EQ(buttons[static_cast<std::size_t>(i)].chase,
                      before[static_cast<std::size_t>(i)].chase);
        }
    }
}

TEST_F(DjFileTest, MissingFileIsReportedAndChangesNothing) {
    DjButtonSet buttons = showSet(2);
    // The path is replaced only by a load that succeeds, so the earlier value must survive here.
    std::string djPath = "previous.dj";
    EXPECT_FALSE(LoadDjFile(folder.file("absent.dj"), buttons, &djPath));
    EXPECT_EQ(djPath, "previous.dj");
    EXPECT_EQ(buttons[1].fileName, "show1.ch");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "File don\u2018t exist.");
    EXPECT_EQ(messages.messages[0].title, "Load");
}

TEST_F(DjFileTest, DamagedFilesLoadWhatTheyHoldWithoutReadingBeyond) {
    // Every cut of a full file: what was read is kept, the rest stays cleared.
    const std::string full = EncodeDjFile(showSet(3));
    // Lengths 0 to 40 are tried one by one to cut inside the leading numbers; after that come 137,
    // 234 and so on, to keep the run short.
    for (std::size_t length = 0; length <= full.size(); length += length < 40 ? 1 : 97) {
        DjButtonSet loaded = freshSet();
        const bool ok = DecodeDjFile(std::string_view(full).substr(0, length), loaded);
        ASSERT_EQ(ok, length > 0) << length;
        for (const DjButton& b : loaded)
            ASSERT_EQ(b.active, 0);
    }

    struct Case {
        const char* name;
        std::string file;
    };
    // Every channel is 10, a line feed. The reader must take these bytes raw, or the chase number
    // behind them would be looked for in the wrong place.
    const std::string scene(kDmxChannels, '\n');
    const Case cases[] = {
        {"count far above 24", "2147483647 "},
        {"huge chase count", "1 0 0 2 " + scene + "2147483647 " + scene},
        {"negative chase count", "1 0 0 2 " + scene + "-9 \r\n\r\nl\r\nf\r\n"},
        {"not a number", "\x89PNG"},
    };
    for (const Case& c : cases) {
        DjButtonSet loaded = freshSet();
        // The result is ignored because some of these inputs may fail; what counts is that huge
        // numbers do not lead to access outside the buffers.
        DecodeDjFile(c.file, loaded);
        EXPECT_EQ(loaded[0].active, 0) << c.name;
    }
    DjButtonSet loaded = freshSet();
    // The negative count is followed by no columns, so the reader must go straight on to the two
    // texts.
    ASSERT_TRUE(DecodeDjFile(cases[2].file, loaded));
    EXPECT_EQ(loaded[0].content, kDjChase);
    EXPECT_EQ(loaded[0].scene[511], 10);
    EXPECT_EQ(loaded[0].label, "l");
    EXPECT_EQ(loaded[0].fileName, "f");
}

TEST_F(DjFileTest, AFailedSaveKeepsTheOldFile) {
    writeFile(path, "old set");
    {
        // Five buttons hold 2560 bytes of scene data alone, so the write must hit the limit
        // partway. The block ends the limit before the folder is checked.
        testing::FileSizeLimit diskFull(2000);
        EXPECT_FALSE(SaveDjFile(path, showSet(5)));
    }
    EXPECT_EQ(readFile(path), "old set");
    // The failed attempt must not leave a partly written file beside the old one.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"set.dj"});
}

}  // namespace
}  // namespace tarvolin
