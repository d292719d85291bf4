/*
 * Checks a settings store that keeps typed values under a section and a name, writes them as text
 * lines and parses them back. Window placements go through it as binary records in hexadecimal.
 * The tests compare values after a round trip, pin the exact bytes of a record, and feed in
 * damaged text, names that cannot be stored and a save that fails.
 */
#include "persistence/settings_file.h"

#include <gtest/gtest.h>

#include "persistence/project_test_support.h"

namespace tarvolin {
namespace {

using testing_support::FileSizeLimit;
using testing_support::ReadBytes;
using testing_support::ScratchDir;
using testing_support::WriteBytes;

// Only minX, left and right move with `shift`, which is enough to tell the placements apart; the
// negative coordinates exercise the sign.
WindowPlacement somePlacement(int shift) {
    WindowPlacement p;
    p.flags = 2;
    p.showCommand = 3;
    p.minX = -32000 + shift;
    p.minY = -32000;
    p.maxX = -1;
    p.maxY = -1;
    p.left = 100 + shift;
    p.top = 50;
    p.right = 900 + shift;
    p.bottom = 650;
    return p;
}

TEST(SettingsFile, AllFourWindowPlacementsSurviveASaveAndALoad) {
    ScratchDir dir;
    const char* names[] = {kWindowPosMain, kWindowPosInfoBar, kWindowPosOutputDmx,
                           kWindowPosDjControl};
    SettingsFile settings;
    // Shifts of 0, 10, 20 and 30 make a placement read back under the wrong name unequal.
    for (int i = 0; i < 4; ++i)
        StoreWindowPlacement(settings, names[i], somePlacement(i * 10));
    const std::string path = SettingsFile::PathIn(dir.path());
    ASSERT_TRUE(settings.save(path));

    SettingsFile back;
    ASSERT_EQ(back.load(path), SettingsFile::LoadResult::Read);
    for (int i = 0; i < 4; ++i) {
        const auto p = ReadWindowPlacement(back, names[i]);
        ASSERT_TRUE(p.has_value()) << names[i];
        EXPECT_EQ(*p, somePlacement(i * 10)) << names[i];
    }
    EXPECT_EQ(ReadBytes(path), settings.serialize());
    // 2c000000 is 44, the record's length, and 02000000 is flags 2, both with the low byte first.
    EXPECT_NE(ReadBytes(path).find("[TarvolinReg]\nWindowPos_Main=hex:2c00000002000000"),
              std::string::npos);
}

TEST(SettingsFile, ThePlacementRecordIsFortyFourLittleEndianBytes) {
    WindowPlacement p;
    p.left = 0x01020304;
    p.bottom = -2;
    const auto bytes = p.encode();
    EXPECT_EQ(bytes[0], 44);
    // Seven 4-byte numbers come first (length, flags, showCommand, minX, minY, maxX, maxY), so
    // `left` begins at byte 28 and `bottom`, three further on, at byte 40.
    EXPECT_EQ(bytes[28], 0x04);
    EXPECT_EQ(bytes[31], 0x01);
    EXPECT_EQ(bytes[40], 0xfe);
    EXPECT_EQ(bytes[43], 0xff);
    // One byte short of a full record is refused, not padded.
    EXPECT_FALSE(WindowPlacement::decode(SettingsFile::Binary(43, 0)).has_value());
}

TEST(SettingsFile, OtherKindsOfValuesAndSectionsAreKept) {
    SettingsFile s;
    ASSERT_TRUE(s.setInteger("Network", "Universe", -7));
    // Quotes, a backslash, a line feed and a tab would end or split the quoted line if they were
    // written unescaped.
    ASSERT_TRUE(s.setText("Network", "Host", "stage \"left\"\\\n\tdesk"));
    ASSERT_TRUE(s.setBinary(kSettingsSection, "Empty", {}));
    SettingsFile back;
    back.parse(s.serialize());
    EXPECT_EQ(back.integer("Network", "Universe"), -7);
    EXPECT_EQ(back.text("Network", "Host"), "stage \"left\"\\\n\tdesk");
    // An empty value that was stored comes back as present and empty, which differs from a missing
    // one.
    EXPECT_EQ(back.binary(kSettingsSection, "Empty"), SettingsFile::Binary{});
    // A value is only given back as the kind it was stored as.
    EXPECT_FALSE(back.text("Network", "Universe").has_value());
    EXPECT_FALSE(back.integer("Other", "Universe").has_value());
    EXPECT_EQ(back.serialize(), s.serialize());

    // A "]" would end the section header early and a "=" would end the name early, so such names
    // are refused when set, as is an empty name.
    EXPECT_FALSE(s.setInteger("Bad]Section", "x", 1));
    EXPECT_FALSE(s.setInteger("Network", "a=b", 1));
    EXPECT_FALSE(s.setInteger("Network", "", 1));
    EXPECT_TRUE(s.remove("Network", "Universe"));
    EXPECT_FALSE(s.integer("Network", "Universe").has_value());
}

TEST(SettingsFile, DamagedLinesAreSkippedAndTheRestIsRead) {
    SettingsFile s;
    s.parse(
        "Orphan=int:1\n"
        "[TarvolinReg]\r\n"
        "# a comment\n"
        "WindowPos_Main=hex:2c0\n"    // odd number of digits
        "WindowPos_InfoBar=hex:zz\n"  // not hexadecimal
        "NoEquals\n"
        "Count=int:12x\n"
        "Text=\"unterminated\n"
        "Good=int:5\r\n"
        "[broken\n"
        "AfterBroken=int:6\n");
    // The line ends in a carriage return, which has to go before the number is read, since
    // trailing characters such as the x in "12x" make a value invalid.
    EXPECT_EQ(s.integer(kSettingsSection, "Good"), 5);
    EXPECT_FALSE(s.binary(kSettingsSection, kWindowPosMain).has_value());
    EXPECT_FALSE(s.binary(kSettingsSection, kWindowPosInfoBar).has_value());
    EXPECT_FALSE(s.integer(kSettingsSection, "Count").has_value());
    EXPECT_FALSE(s.text(kSettingsSection, "Text").has_value());
    // A broken header must not leave the previous section in force, or this entry would land in
    // [TarvolinReg].
    EXPECT_FALSE(s.integer(kSettingsSection, "AfterBroken").has_value());
    EXPECT_FALSE(s.integer(kSettingsSection, "Orphan").has_value());
}

TEST(SettingsFile, AMissingFileIsEmptyAndAFailedSaveKeepsTheOldOne) {
    ScratchDir dir;
    SettingsFile s;
    EXPECT_EQ(s.load(dir.file("settings.ini")), SettingsFile::LoadResult::Missing);
    EXPECT_TRUE(s.empty());

    const std::string path = dir.file("settings.ini");
    WriteBytes(path, "[TarvolinReg]\nGood=int:5\n");
    for (int i = 0; i < 4; ++i)
        StoreWindowPlacement(s, kWindowPosMain, somePlacement(i));
    {
        // A placement alone takes 88 hexadecimal digits, so 16 bytes cannot hold the new contents.
        FileSizeLimit limit(16);
        EXPECT_FALSE(s.save(path));
    }
    EXPECT_EQ(ReadBytes(path), "[TarvolinReg]\nGood=int:5\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"settings.ini"});
}

}  // namespace
}  // namespace tarvolin
