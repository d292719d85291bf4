/*
 * Fixes the conversion between UTF-8 and the Windows-1250 code page in both directions, then the
 * replacing of certain characters in names by spaces. The bytes go through a full round trip first
 * and are then compared with chosen characters, so a mapping that is consistent but misplaced
 * still fails. The last two tests run one way only, because a replaced character cannot be
 * recovered.
 */
#include <gtest/gtest.h>

#include <string>

#include "persistence/clean_name_text.h"
#include "persistence/text_codepage.h"

namespace tarvolin {
namespace {

TEST(TextCodepage, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = Windows1250ToUtf8(all);
    EXPECT_EQ(Utf8ToWindows1250(utf8), all);
    // Each byte is its own character: no two bytes share one.
    for (int b = 1; b < 256; ++b) {
        EXPECT_NE(Windows1250CodePoint(static_cast<unsigned char>(b)),
                  Windows1250CodePoint(static_cast<unsigned char>(b - 1)));
    }
}

TEST(TextCodepage, CentralEuropeanLettersHaveTheirCodePagePlaces) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    // Windows-1250 assigns nothing to 0x81 and 0x98; they map to the control characters of the
    // same number, so these bytes survive a round trip too.
    const Case cases[] = {
        {0x41, "A"}, {0x80, "€"}, {0x8A, "Š"}, {0x8E, "Ž"},      {0x9A, "š"},
        {0x9E, "ž"}, {0xA1, "ˇ"}, {0xB4, "´"}, {0xC8, "Č"},      {0xCC, "Ě"},
        {0xD8, "Ř"}, {0xD9, "Ů"}, {0xE8, "č"}, {0xEC, "ě"},      {0xF2, "ň"},
        {0xF8, "ř"}, {0xF9, "ů"}, {0xFF, "˙"}, {0x81, "\u0081"}, {0x98, "\u0098"},
    };
    for (const Case& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Windows1250ToUtf8(byte), c.utf8) << int(c.byte);
        EXPECT_EQ(Utf8ToWindows1250(c.utf8), byte) << int(c.byte);
    }
}

TEST(TextCodepage, TextOutsideTheCodePageBecomesQuestionMarks) {
    struct Case {
        std::string utf8;
        std::string expected;
    };
    const Case cases[] = {
        {"Svetla 日本", "Svetla ??"},  // characters the code page lacks
        {"\xC4", "?"},                 // cut inside a character
        {"a\xC0\xAF"
         "b",
         "a??b"},                     // overlong encoding of "/"
        {"\xED\xA0\x80", "???"},      // a lone surrogate
        {"\xF0\x9F\x8E\xB5!", "?!"},  // outside the basic plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToWindows1250(c.utf8), c.expected) << c.utf8;
}

TEST(CleanNameText, ReplacesTheListedCharactersByOneSpaceEach) {
    struct Case {
        std::string text;
        bool substituteEmpty;
        std::string expected;
    };
    // A two-byte letter becomes a single space: in the first row "Ž", "á", "/" and "á" give four
    // spaces.
    const Case cases[] = {
        {"Žlutá/modrá", true, " lut  modr "},
        {"*", true, " "},
        {"", true, "empty"},
        {"", false, ""},
        {"ěščřžýáíéůúĚŠČŘŽÝÁÍÉŮÚ/\\*´ˇ", true, std::string(27, ' ')},
        // Other accented letters stay: only these 27 were lost by the original files.
        {"ňóüĎ Light 1", false, "ňóüĎ Light 1"},
        {"  lead", true, "  lead"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanNameText(c.text, c.substituteEmpty), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace tarvolin
