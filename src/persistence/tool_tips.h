// The tool tip texts of the 512 DMX channels and the block of lines the project file keeps them
// in: one line "index text" (0-based channel index) per channel with a non-empty text, in channel
// order. Texts are UTF-8 here; the project file converts the block to its 8-bit code page.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "scenes/scene_data.h"

namespace tarvolin {

using ToolTipTexts = std::array<std::string, kDmxChannels>;

struct ToolTipBlock {
    std::string text;  // the lines, each ended by a line feed
    int lineCount = 0;
};

// Builds the block from the non-empty texts. A line break inside a text would split its line
// and be read back as another channel's entry, so it is written as a space.
ToolTipBlock SaveToolTips(const ToolTipTexts& texts);

// Sets the texts named by the block's lines; other channels keep theirs. The index before the
// first space is read with automatic base detection ("0x" hexadecimal, leading "0" octal).
// Reading stops at an index outside 0..511, after 512 lines and at the end of the block; an index
// 0 on any line but the first gives channel 1 the text "error data" and stops.
void LoadToolTips(std::string_view block, ToolTipTexts& texts);

}  // namespace tarvolin
