/*
 * Scans the text from left to right, turning each listed UTF-8 sequence into one space and copying
 * all other bytes unchanged.
 */
#include "persistence/clean_name_text.h"

#include <array>

namespace tarvolin {

namespace {

constexpr std::array<std::string_view, 27> kReplaced = {
    "ě", "š", "č", "ř", "ž", "ý", "á", "í", "é", "ů",  "ú", "Ě", "Š", "Č",
    "Ř", "Ž", "Ý", "Á", "Í", "É", "Ů", "Ú", "/", "\\", "*", "´", "ˇ",
};

}  // namespace

std::string CleanNameText(std::string_view text, bool substituteEmpty) {
    if (text.empty())
        return substituteEmpty ? "empty" : "";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        bool replaced = false;
        for (const std::string_view c : kReplaced) {
            if (text.compare(pos, c.size(), c) == 0) {
                out.push_back(' ');
                // Skips the whole sequence: two bytes for an accented letter, one for a slash.
                pos += c.size();
                replaced = true;
                break;
            }
        }
        // Unlisted multi-byte characters pass through byte by byte; their continuation bytes
        // cannot match, since no entry starts with one.
        if (!replaced)
            out.push_back(text[pos++]);
    }
    return out;
}

}  // namespace tarvolin
