/*
 * Checks that channel texts become a block of "index text" lines and load back from it. Indices
 * run from 0 to 511 and channels without a text get no line. Loading stops at the first line it
 * cannot accept but keeps what came before.
 */
#include "persistence/tool_tips.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

TEST(ToolTips, BlockHoldsOneLinePerNamedChannelAndLoadsBack) {
    ToolTipTexts texts;
    texts[0] = "Dimmer";
    texts[511] = "Smoke č";
    const ToolTipBlock block = SaveToolTips(texts);
    EXPECT_EQ(block.text, "0 Dimmer\n511 Smoke č\n");
    EXPECT_EQ(block.lineCount, 2);

    ToolTipTexts loaded;
    LoadToolTips(block.text, loaded);
    EXPECT_EQ(loaded, texts);
}

TEST(ToolTips, ALineBreakInsideATextCannotForgeAnotherEntry) {
    ToolTipTexts texts;
    texts[4] = "Pan\n0 forged";
    // The line break is saved as a space, giving the single line "4 Pan 0 forged"; written as it
    // stands, the second half would load as channel 0.
    const ToolTipBlock block = SaveToolTips(texts);
    EXPECT_EQ(block.lineCount, 1);
    ToolTipTexts loaded;
    LoadToolTips(block.text, loaded);
    EXPECT_EQ(loaded[4], "Pan 0 forged");
    EXPECT_EQ(loaded[0], "");
}

TEST(ToolTips, LoadingStopsAtTheFirstBadLine) {
    struct Case {
        const char* name;
        std::string block;
        std::vector<std::pair<int, std::string>> expected;  // every other channel stays empty
    };
    // An index of 0 after the first line puts "error data" in channel 0 and ends the loading,
    // while an index outside 0 to 511 ends it without a mark.
    const Case cases[] = {
        {"index 0 after the first line", "3 a\n0 b\n5 c\n", {{3, "a"}, {0, "error data"}}},
        {"a word reads as index 0", "3 a\nxyz\n", {{3, "a"}, {0, "error data"}}},
        {"index 0 first is a channel", "0 first\n2 b\n", {{0, "first"}, {2, "b"}}},
        {"base detection", "0x10 hex\n010 octal\n", {{16, "hex"}, {8, "octal"}}},
        {"index beyond the channels", "1 a\n512 b\n2 c\n", {{1, "a"}}},
        {"negative index", "1 a\n-1 b\n", {{1, "a"}}},
        {"huge index", "1 a\n99999999999999999999 b\n", {{1, "a"}}},
        {"no text, no final line feed", "7\n9 last", {{7, ""}, {9, "last"}}},
        {"spaces belong to the text", "6  two  \n", {{6, " two  "}}},
    };
    for (const Case& c : cases) {
        ToolTipTexts expected;
        for (const auto& [index, text] : c.expected)
            expected[static_cast<std::size_t>(index)] = text;
        ToolTipTexts loaded;
        LoadToolTips(c.block, loaded);
        EXPECT_EQ(loaded, expected) << c.name;
    }
}

TEST(ToolTips, AtMost512LinesAreRead) {
    std::string block;
    // Indices run from 1 to 511 and wrap without reaching 0, which would stop the loading early.
    // Line i = 511 sets channel 1 again, and i = 512 would set channel 2.
    for (int i = 0; i < 600; ++i)
        block += std::to_string(1 + i % 511) + " t" + std::to_string(i) + "\n";
    ToolTipTexts loaded;
    LoadToolTips(block, loaded);
    EXPECT_EQ(loaded[1], "t511");  // the 512th line is read
    EXPECT_EQ(loaded[2], "t1");    // the 513th (it would set "t512") is not
}

}  // namespace
}  // namespace tarvolin
