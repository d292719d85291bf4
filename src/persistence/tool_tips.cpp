/*
 * Writes the non-empty channel texts as numbered lines and reads such lines back into the array.
 * The writer puts one space after the decimal index and the reader splits at the first space, so
 * spaces within a text survive. The reader stores each line as it goes, so texts set before an
 * early stop stay set.
 */
#include "persistence/tool_tips.h"

#include <cerrno>
#include <cstdlib>

namespace tarvolin {

namespace {

// strtol with base 0 on the token; a token that holds no number reads as 0, as the C library
// gives.
long parseIndex(std::string_view token) {
    char buffer[40];
    const std::size_t length = token.size() < sizeof buffer - 1 ? token.size() : sizeof buffer - 1;
    token.copy(buffer, length);
    buffer[length] = '\0';
    // The buffer holds only the first 39 characters, so a longer token is refused instead of being
    // read as a different number.
    if (token.size() > length)
        return -1;  // far too long to be a channel index
    errno = 0;
    const long value = std::strtol(buffer, nullptr, 0);
    if (errno == ERANGE)
        return -1;
    return value;
}

}  // namespace

ToolTipBlock SaveToolTips(const ToolTipTexts& texts) {
    ToolTipBlock block;
    for (int i = 0; i < kDmxChannels; ++i) {
        const std::string& text = texts[static_cast<std::size_t>(i)];
        if (text.empty())
            continue;
        block.text += std::to_string(i);
        block.text.push_back(' ');
        for (const char c : text)
            block.text.push_back(c == '\n' || c == '\r' ? ' ' : c);
        block.text.push_back('\n');
        ++block.lineCount;
    }
    return block;
}

void LoadToolTips(std::string_view block, ToolTipTexts& texts) {
    std::size_t pos = 0;
    for (int line = 0; line < kDmxChannels && pos < block.size(); ++line) {
        const std::size_t end = block.find('\n', pos);
        const std::string_view text =
            block.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? block.size() : end + 1;

        const std::size_t space = text.find(' ');
        const long index = parseIndex(text.substr(0, space));
        // A token without a number also reads as 0, so a blank or damaged line after the first
        // ends the reading here and replaces any text channel index 0 had.
        if (index == 0 && line > 0) {
            texts[0] = "error data";
            return;
        }
        if (index < 0 || index >= kDmxChannels)
            return;
        // A line with an index but no space clears that channel's text.
        texts[static_cast<std::size_t>(index)] =
            space == std::string_view::npos ? std::string() : std::string(text.substr(space + 1));
    }
}

}  // namespace tarvolin
