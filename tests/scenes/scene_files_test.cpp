/*
 * Checks that scenes and chases come back from disk unchanged, and that older, damaged or cut
 * files load in a defined way. Round trips go through real files in a scratch folder, while the
 * decoding cases hand byte strings straight to DecodeChase. Many targets are filled with odd
 * values before a load, so a channel or axis set that the reader wrongly skips or wrongly touches
 * shows up. The fixture records user messages because a header out of range is reported there
 * while the load itself still succeeds.
 */
#include "scenes/scene_files.h"

#include <gtest/gtest.h>

#include <string>

#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

using testing::readFile;
using testing::RecordingMessages;
using testing::ScratchFolder;
using testing::writeFile;

// The bytes that look like text to a careless reader: tab, line feed, carriage return, the
// end-of-file character and space.
constexpr std::uint8_t kTricky[] = {9, 10, 13, 26, 32};

// A chase of `scenes` scenes whose every column, the start column included, holds other bytes,
// with the tricky ones at the start of each column.
ChaseData makeChase(int scenes) {
    // Column 1 starts 10, 13, 26, 32, 9, one step further round the tricky bytes than column 0.
    // From channel index 5 on the value is c * 7 + k cut to a byte, so index 37 of column 0 holds
    // 259 - 256 = 3.
    ChaseData chase;
    chase.makeEmpty();
    for (int k = 0; k <= scenes; ++k) {
        for (int c = 0; c < kDmxChannels; ++c) {
            chase.at(c, k) = c < 5 ? kTricky[(c + k) % 5] : static_cast<std::uint8_t>(c * 7 + k);
        }
        // Times after the last scene stay as makeEmpty left them, and the negative one right after
        // it is what ends the chase.
        if (k > 0)
            chase.times[static_cast<std::size_t>(k)] = 0.25f * static_cast<float>(k);
    }
    return chase;
}

// One raw column as the chase file holds it: a byte per channel, without the line feed that
// follows it in the file.
std::string column(std::uint8_t value) {
    return std::string(kDmxChannels, static_cast<char>(value));
}

DmxUniverse filled(std::uint8_t value) {
    DmxUniverse u;
    u.fill(value);
    return u;
}

class SceneFilesTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Receives the messages of the code under test for as long as the test object lives, so each
    // test starts with an empty list.
    RecordingMessages messages;
};

TEST_F(SceneFilesTest, SceneRoundTripsEveryValueAsDecimalText) {
    DmxUniverse scene{};
    // Counts down from 255 to 0 and then once more, so each byte value occurs twice in the 512
    // channels.
    for (int i = 0; i < kDmxChannels; ++i)
        scene[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i % 256);
    const std::string path = folder.file("Scene1.sc");
    ASSERT_TRUE(SaveScene(path, scene));

    const std::string text = readFile(path);
    // Every number is followed by one space, the last one too, and the file has no line feed at
    // all.
    EXPECT_EQ(text.substr(0, 12), "255 254 253 ");
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.find('\n'), std::string::npos);

    DmxUniverse loaded{};
    // A channel the reader failed to write would keep 99 and break the comparison below.
    loaded.fill(99);
    ASSERT_TRUE(LoadScene(path, loaded));
    EXPECT_EQ(loaded, scene);
}

TEST_F(SceneFilesTest, SceneReadingKeepsLowBitsAndZeroesWhatCannotBeRead) {
    struct Case {
        std::string text;
        std::vector<int> firstValues;  // the channels after them must be 0
    };
    // Only the low 8 bits of a number count: 256 gives 0 and -1 gives 255. Any mix of blanks and
    // line ends separates entries, and a plus sign is accepted.
    const Case cases[] = {
        {"256 -1 7 ", {0, 255, 7}},
        {"\n1\t2\r\n3  +4 ", {1, 2, 3, 4}},
        {"5 6 x 8 ", {5, 6}},  // reading stops at the first entry that is not a number
        {"", {}},
        {"99999999999 ", {255}},  // saturates at the largest 32-bit number, whose low bits are 255
    };
    for (const Case& c : cases) {
        const std::string path = folder.file("s.sc");
        writeFile(path, c.text);
        DmxUniverse loaded{};
        // With 42 in every channel beforehand, the zeros expected after the last readable number
        // must come from the loader. Even the empty file counts as a successful load.
        loaded.fill(42);
        ASSERT_TRUE(LoadScene(path, loaded)) << c.text;
        DmxUniverse expected{};
        for (std::size_t i = 0; i < c.firstValues.size(); ++i)
            expected[i] = static_cast<std::uint8_t>(c.firstValues[i]);
        EXPECT_EQ(loaded, expected) << c.text;
    }
    // Only a file that cannot be opened makes the load fail, unlike unreadable text inside one.
    DmxUniverse untouched{};
    EXPECT_FALSE(LoadScene(folder.file("missing.sc"), untouched));
}

TEST_F(SceneFilesTest, EmptyChaseIsWrittenByteForByte) {
    ChaseData chase;
    chase.makeEmpty();
    const std::string path = folder.file("Chase1.ch");
    ASSERT_TRUE(SaveChase(path, chase));
    // The third header number counts columns, not scenes, so a chase without scenes has 1 for its
    // start column. The raw column ends with a line feed, and the times are the start column's 0
    // followed by the -1 that ends the list.
    EXPECT_EQ(readFile(path), "181008 10 1 512 \n" + column(0) + "\n0.000000 -1.000000 \n");
}

TEST_F(SceneFilesTest, ChasesOfZeroToTwentyScenesRoundTripWithTheirAxisSets) {
    AxisChannelSets axis;
    for (int c = 0; c < kDmxChannels; ++c) {
        // The sets use 10, 13 and 32 as values because the axis block is raw bytes too, where a
        // line feed, carriage return or space must not be taken for a separator.
        axis.axisX[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c % 3 == 0 ? 10 : 0);
        axis.axisY[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c % 5 == 0 ? 13 : 32);
    }
    for (int scenes = 0; scenes <= kChaseMaxScenes; ++scenes) {
        ChaseData chase = makeChase(scenes);
        chase.times[0] = 3.0f;  // the writer forces it to 0, in the record as well
        const std::string path = folder.file("c.ch");
        ASSERT_TRUE(SaveChase(path, chase, &axis));
        EXPECT_EQ(chase.times[0], 0.0f);

        const std::string bytes = readFile(path);
        // A search backwards from position 0 can only match at the very start, so this is a prefix
        // test. For 20 scenes the header has to say 21 columns.
        EXPECT_EQ(bytes.rfind("181008 10 " + std::to_string(scenes + 1) + " 512 \n", 0), 0u)
            << scenes;
        ChaseData loaded;
        AxisChannelSets loadedAxis;
        ASSERT_TRUE(LoadChase(path, loaded, &loadedAxis)) << scenes;
        // This holds only because the save has already set chase.times[0] to 0 in the caller's
        // record.
        EXPECT_EQ(loaded, chase) << scenes;
        EXPECT_EQ(loaded.sceneCount(), scenes);
        EXPECT_EQ(loadedAxis, axis) << scenes;
    }
    // None of the valid column counts, from 1 to 21, may raise a warning.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SceneFilesTest, FileWithoutAxisBlockOrOfAnOldVersionLeavesTheAxisSets) {
    ChaseData chase = makeChase(2);
    AxisChannelSets other;
    other.axisX.fill(1);
    std::string withAxis = EncodeChase(chase, &other);
    std::string oldVersion = withAxis;
    oldVersion.replace(0, 10, "181008 8 ");  // "181008 10 " -> version 8, one byte shorter
    // The axis block is read only when the version allows it and the number after the times is the
    // expected one. The second case has the block but an older version, and the third has 1234
    // where a real block has 2938.
    const std::string cases[] = {EncodeChase(chase), oldVersion,
                                 EncodeChase(chase) + "1234\n" + column(5)};
    for (const std::string& bytes : cases) {
        AxisChannelSets axis;
        // Filling one set with 7 makes both clearing and overwriting visible, and starting found
        // at true shows that the decoder really sets it to false.
        axis.axisY.fill(7);
        const AxisChannelSets before = axis;
        ChaseData loaded;
        bool found = true;
        ASSERT_TRUE(DecodeChase(bytes, loaded, &axis, &found));
        EXPECT_FALSE(found);
        EXPECT_EQ(axis, before);
        EXPECT_EQ(loaded, chase);
    }
}

TEST_F(SceneFilesTest, ReadsTheEarlierCrLfRelease) {
    // That release stored every line feed of the file as CR LF, column bytes included. A lone
    // carriage return stays one, and the end-of-file byte 26 is a value like any other.
    std::string col0 = column(0), col1 = column(50);
    // Line feeds sit at both ends of column 0, so it takes 514 bytes in the file. The last one is
    // followed directly by the separator's own CR LF.
    col0[0] = 10, col0[1] = 13, col0[2] = 26, col0[511] = 10;
    // Stored as 13 13 10: the reader has to keep the first carriage return and drop only the one
    // directly before the line feed.
    col1[0] = 13, col1[1] = 10;
    auto crlf = [](const std::string& s) {
        std::string out;
        for (char c : s)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    // The first axis set is 512 line feeds and so takes 1024 bytes, while the second is 512 lone
    // carriage returns and stays at 512. Reading fixed sizes would put the second set in the wrong
    // place.
    const std::string file = crlf("300607 10 2 512 \n" + col0 + "\n" + col1 + "\n" +
                                  "0.000000 1.500000 -1.000000 \n2938\n") +
                             crlf(column(10)) + column(13);
    ChaseData loaded;
    AxisChannelSets axis;
    ASSERT_TRUE(DecodeChase(file, loaded, &axis));
    for (int c = 0; c < kDmxChannels; ++c) {
        EXPECT_EQ(loaded.at(c, 0), static_cast<std::uint8_t>(col0[static_cast<std::size_t>(c)]))
            << c;
        EXPECT_EQ(loaded.at(c, 1), static_cast<std::uint8_t>(col1[static_cast<std::size_t>(c)]))
            << c;
    }
    EXPECT_EQ(loaded.times[1], 1.5f);
    EXPECT_EQ(loaded.sceneCount(), 1);
    EXPECT_EQ(axis.axisX, filled(10));
    EXPECT_EQ(axis.axisY[0], 13);
}

TEST_F(SceneFilesTest, ReadsTheOldest64ChannelTextFormat) {
    std::string file;
    for (int k = 0; k < 21; ++k) {
        // The first number must be at most 511, since that is how this format is told from the
        // ones with a header. Using 7 instead of 0 also proves that this number is kept as the
        // first channel's value.
        for (int c = 0; c < 64; ++c)
            file += std::to_string(k == 0 && c == 0 ? 7 : k * 64 + c) + " ";
        file += "\r\n";
    }
    // Gives 0.5, 1.5 and 2.5, then -1.5 for the other 18 columns.
    for (int k = 0; k < 21; ++k)
        file += (k < 3 ? std::to_string(k) : std::string("-1")) + ".5 ";
    ChaseData loaded;
    AxisChannelSets axis;
    axis.axisX.fill(3);
    ASSERT_TRUE(DecodeChase(file, loaded, &axis));
    EXPECT_EQ(loaded.at(0, 0), 7);
    EXPECT_EQ(loaded.at(63, 0), 63);
    EXPECT_EQ(loaded.at(0, 1), 64);
    // 20 * 64 + 63 = 1343, which leaves 63 in the low 8 bits.
    EXPECT_EQ(loaded.at(63, 20), static_cast<std::uint8_t>(20 * 64 + 63));
    for (int k = 0; k < kChaseColumns; ++k) {
        for (int c = 64; c < kDmxChannels; ++c)
            ASSERT_EQ(loaded.at(c, k), 0) << c << " " << k;
    }
    EXPECT_EQ(loaded.times[2], 2.5f);
    EXPECT_EQ(loaded.times[20], -1.5f);
    // The file holds 21 times, so the last entry of the record has to be filled in by the reader.
    EXPECT_EQ(loaded.times[21], -1.0f);
    EXPECT_EQ(axis.axisX[0], 3);
}

TEST_F(SceneFilesTest, OutOfRangeHeadersWarnAndReadOn) {
    struct Case {
        const char* name;
        std::string file;
        int warnings;
        bool ok;
    };
    std::string c25 = "181008 10 25 512 \n";
    for (int k = 0; k < 25; ++k)
        c25 += column(static_cast<std::uint8_t>(k + 1)) + "\n";
    // 26 times follow the 25 columns, each equal to its own index, so a reader that lost its place
    // would give shifted numbers.
    for (int k = 0; k <= 25; ++k)
        c25 += std::to_string(k) + ".000000 ";
    c25 += "\n";
    // The header claims 600 channels but each column has 512 bytes. Reading 600 would run into the
    // next column and spoil the times.
    std::string n600 =
        "181008 10 2 600 \n" + column(1) + "\n" + column(2) + "\n0.000000 4.000000 -1.000000 \n";
    const Case cases[] = {{"25 columns", c25, 1, true}, {"600 channels", n600, 1, true}};
    for (const Case& c : cases) {
        messages.messages.clear();
        ChaseData loaded;
        EXPECT_EQ(DecodeChase(c.file, loaded), c.ok) << c.name;
        // Has to be an ASSERT, because the lines below index the first message.
        ASSERT_EQ(static_cast<int>(messages.messages.size()), c.warnings) << c.name;
        EXPECT_EQ(messages.messages[0].text, "Invalid file version.");
        EXPECT_EQ(messages.messages[0].title, "File error");
        EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
    }
    // Columns beyond the record's last one must be skipped, not left unread: the times are right
    // only if reading resumes after column 25.
    ChaseData loaded;
    DecodeChase(c25, loaded);
    for (int k = 0; k < kChaseColumns; ++k) {
        EXPECT_EQ(loaded.at(0, k), k + 1);
        EXPECT_EQ(loaded.at(511, k), k + 1);
        EXPECT_EQ(loaded.times[static_cast<std::size_t>(k)], static_cast<float>(k));
    }
    DecodeChase(n600, loaded);
    EXPECT_EQ(loaded.at(511, 1), 2);
    EXPECT_EQ(loaded.times[1], 4.0f);
}

TEST_F(SceneFilesTest, DamagedChaseFilesFailOnlyInsideTheColumns) {
    struct Case {
        const char* name;
        std::string file;
        bool ok;
    };
    // Loading fails when the header or a promised column is cut short, but not for missing times
    // or a short axis block. The huge count with 512 channels runs out of data after one column,
    // while with 0 channels no column needs any bytes and it loads.
    const Case cases[] = {
        {"empty file", "", false},
        {"not a chase", "PNG\x89", false},
        {"header cut", "181008 10 2", false},
        {"huge column count", "181008 10 2147483647 512 \n" + column(1) + "\n", false},
        {"huge count of empty columns", "181008 10 2147483647 0 \n1.0 2.0 x", true},
        {"negative columns", "181008 10 -5 512 \n0.0 -1.0 \n", true},
        {"negative channels", "181008 10 2 -7 \n\n\n0.0 1.0 -1.0 \n", true},
        {"huge channel count", "181008 10 1 2147483647 \n" + column(3), true},
        {"axis block cut",
         "181008 10 1 512 \n" + column(3) + "\n0.0 -1.0 \n2938\n" + column(1).substr(0, 9), true},
    };
    for (const Case& c : cases) {
        ChaseData loaded;
        AxisChannelSets axis;
        EXPECT_EQ(DecodeChase(c.file, loaded, &axis), c.ok) << c.name;
    }
}

TEST_F(SceneFilesTest, ATruncatedChaseKeepsWhatWasRead) {
    // Cut a full file at every length: inside the header or the columns the load fails, after
    // them it succeeds; the bytes read so far are in the target either way. (A file cut to "1",
    // "18" or "181" starts with a number up to 511 and reads as the oldest format.)
    const ChaseData chase = makeChase(3);
    AxisChannelSets axis;
    axis.axisX.fill(200);
    const std::string full = EncodeChase(chase, &axis);
    // The first time starts right after the line feed that closes the last column, so this is the
    // offset of that time.
    const std::size_t columnsEnd = full.find("\n0.000000 ") + 1;
    for (std::size_t length = 0; length <= full.size(); ++length) {
        ChaseData loaded;
        AxisChannelSets loadedAxis;
        const bool ok = DecodeChase(std::string_view(full).substr(0, length), loaded, &loadedAxis);
        // The header takes 17 bytes and each of the 4 columns 513, so the last column's line feed
        // is at 17 + 4 * 513 - 1 = 2068. Loading succeeds from that length on, even without this
        // line feed.
        ASSERT_EQ(ok, length >= columnsEnd - 1 || (length >= 1 && length <= 3)) << length;
        // Channel index 299 of column 0 lies at offset 17 + 299 = 316, so it has been read by now
        // even if the load failed. Its value is 2093 cut to a byte, 45, which cannot be mistaken
        // for an untouched 0.
        if (length > 17 + 300) {
            ASSERT_EQ(loaded.at(299, 0), chase.at(299, 0)) << length;
        }
    }
}

TEST_F(SceneFilesTest, AFailedSaveKeepsTheOldFile) {
    const std::string scenePath = folder.file("a.sc"), chasePath = folder.file("a.ch");
    writeFile(scenePath, "old scene");
    writeFile(chasePath, "old chase");
    DmxUniverse scene{};
    scene.fill(255);
    ChaseData chase = makeChase(20);
    {
        // The scene needs 512 * 4 = 2048 bytes and the chase over 10000, so both writes break off
        // part-way. The limit covers the whole process, so it is lifted again before the checks.
        testing::FileSizeLimit diskFull(1000);
        EXPECT_FALSE(SaveScene(scenePath, scene));
        EXPECT_FALSE(SaveChase(chasePath, chase));
    }
    EXPECT_EQ(readFile(scenePath), "old scene");
    EXPECT_EQ(readFile(chasePath), "old chase");
    // Besides the old contents, no half-written file may be left in the folder.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.ch", "a.sc"}));
    EXPECT_FALSE(SaveScene(folder.file("no/such/folder.sc"), scene));
}

TEST(StoredChase, ChaseWithoutTerminatorIsStoredWithTwentyScenes) {
    // Only a damaged file gives 21 non-negative times; the chase file cannot hold them all.
    ChaseData chase = makeChase(20);
    chase.times[21] = 2.0f;
    ChaseData loaded;
    ASSERT_TRUE(DecodeChase(EncodeChase(chase), loaded));
    EXPECT_EQ(loaded.sceneCount(), 20);
    EXPECT_EQ(loaded.times[21], -1.0f);

    // The count-and-columns form of DJ buttons and projects holds all 22.
    std::string stored;
    AppendStoredChase(stored, chase);
    // The count is of scenes, so 21 stands for 22 columns with the start column.
    EXPECT_EQ(StoredChaseCount(chase), 21);
    FormatScanner scanner(stored);
    ChaseData again;
    ASSERT_TRUE(ReadStoredChase(scanner, again));
    EXPECT_EQ(again, chase);
    // Other data can follow a stored chase, so the reader must use up exactly its own bytes.
    EXPECT_TRUE(scanner.atEnd());
}

TEST(NumberFormat, MatchesTheCLibraryInTheCLocale) {
    struct Case {
        float value;
        const char* text;
    };
    // 1e-7 rounds to zero at six decimals, and negative zero keeps its sign.
    const Case cases[] = {{0.0f, "0.000000 "},
                          {-1.0f, "-1.000000 "},
                          {102.0f, "102.000000 "},
                          {0.1f, "0.100000 "},
                          {1e-7f, "0.000000 "},
                          {-0.0f, "-0.000000 "},
                          {1e10f, "10000000000.000000 "},
                          {0.75f, "0.750000 "}};
    for (const Case& c : cases) {
        std::string out;
        AppendFixed(out, c.value);
        EXPECT_EQ(out, c.text);
        char expected[64];
        // The printf family takes its decimal point from the current locale, so this comparison
        // relies on the process staying in the C locale it starts in.
        std::snprintf(expected, sizeof expected, "%f ", static_cast<double>(c.value));
        EXPECT_EQ(out, expected);
    }
}

}  // namespace
}  // namespace tarvolin
