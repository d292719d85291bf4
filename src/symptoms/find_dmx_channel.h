// "Find DMX Channel": which symptoms of the list put something on one DMX channel, through their
// scene or their chase.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symptoms/symptom_table.h"

namespace tarvolin {

struct DmxChannelFinding {
    // List rows of the hits, in list order; the last one keeps the selection mark.
    std::vector<int> rows;
    // What the finder's message box shows: one line per hit ("%.0f. " with the serial, "Scene: " or
    // "Chase: ", the target name, a line feed), or "Not found.".
    std::string text;
};

// The channel a typed entry names: the C library's automatic base detection ("0x" hexadecimal,
// leading "0" octal, stops at the first non-digit); a text that is no number gives 0, and so does
// one too large to be a channel (it would otherwise wrap into the range).
int ChannelFromTypedText(std::string_view text);

// Searches list rows 0..N-1 for `channel` (1..512). A slot without the chase flag is a hit when
// its scene drives the channel; a chase slot when one of its columns 1..21 does, column j looked
// at only while times[j - 1] is not negative. Nothing for a channel outside 1..512. Window
// thread, with the table locked.
std::optional<DmxChannelFinding> FindDmxChannel(const SymptomTableData& table, int channel);

}  // namespace tarvolin
