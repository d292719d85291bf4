/*
 * Writes text, numbers and DMX data to a stream as JSON fragments. The string writer copies plain
 * characters and multi-byte UTF-8 sequences and escapes the rest. The array writers for universes,
 * columns and times are the parts from which the chase and button writers build their objects.
 * Nothing is remembered between calls, so the caller supplies the keys, commas and line end around
 * each fragment.
 */
#include "cli_json.h"

#include <charconv>
#include <cmath>

namespace tarvolin::cli {

namespace {

// Length of the valid UTF-8 character at `pos`, or 0.
std::size_t utf8Length(std::string_view s, std::size_t pos) {
    // Plain char may be signed, and then a byte such as 0xC3 would be negative and miss the range
    // tests below.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = at(pos);
    std::size_t length = 0;
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
    // character. Bytes 0x80 to 0xBF are continuation bytes and cannot lead, and those above 0xF4
    // would lie beyond U+10FFFF; both return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    // Must come before the loop, since at() does not check its index. A character that ends
    // exactly at the end of the text passes.
    if (pos + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // A continuation byte has the bits 10xxxxxx, so masking with 0xC0 must leave 0x80.
        if ((at(pos + i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

void writeEscape(std::ostream& out, unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    out << "\\u00" << kHex[c >> 4] << kHex[c & 15];
}

}  // namespace

void writeJsonString(std::ostream& out, std::string_view text) {
    out << '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == '"' || c == '\\') {
            out << '\\' << static_cast<char>(c);
        } else if (c == '\n') {
            out << "\\n";
        } else if (c == '\r') {
            out << "\\r";
        } else if (c == '\t') {
            out << "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            writeEscape(out, c);
        } else if (c >= 0x80) {
            const std::size_t length = utf8Length(text, pos);
            if (length == 0) {
                writeEscape(out, c);
            } else {
                out.write(text.data() + pos, static_cast<std::streamsize>(length));
                pos += length;
                // pos already stands behind the whole character, so the increment at the end of
                // the loop must be skipped.
                continue;
            }
        } else {
            out << static_cast<char>(c);
        }
        ++pos;
    }
    out << '"';
}

void writeJsonNumber(std::ostream& out, float value) {
    if (!std::isfinite(value)) {
        out << "null";
        return;
    }
    char buffer[64];
    // Without a precision to_chars picks the shortest form and ignores the locale, so the decimal
    // sign is always a point. 64 characters hold any finite float, so the error code is not looked
    // at. No terminating zero is written; result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.write(buffer, result.ptr - buffer);
}

void writeJsonUniverse(std::ostream& out, const DmxUniverse& values) {
    out << '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out << ',';
        // Without the cast a byte-sized value would be streamed as a character, 65 as the letter
        // A.
        out << static_cast<int>(values[i]);
    }
    out << ']';
}

void writeJsonChaseColumns(std::ostream& out, const ChaseData& chase) {
    out << '[';
    // The outer array runs over columns and the inner one over channels, while at() takes the
    // channel first and the column second.
    for (int k = 0; k < kChaseColumns; ++k) {
        if (k)
            out << ',';
        out << '[';
        for (int channel = 0; channel < kDmxChannels; ++channel) {
            if (channel)
                out << ',';
            out << static_cast<int>(chase.at(channel, k));
        }
        out << ']';
    }
    out << ']';
}

void writeJsonChaseTimes(std::ostream& out, const ChaseData& chase) {
    out << '[';
    for (int k = 0; k < kChaseColumns; ++k) {
        if (k)
            out << ',';
        // A time that is not finite prints as null and so still fills its place, which keeps times
        // and columns aligned by index.
        writeJsonNumber(out, chase.times[static_cast<std::size_t>(k)]);
    }
    out << ']';
}

void writeJsonChase(std::ostream& out, const ChaseData& chase) {
    out << "{\"columns\":";
    writeJsonChaseColumns(out, chase);
    out << ",\"times\":";
    writeJsonChaseTimes(out, chase);
    out << '}';
}

void writeJsonDjButton(std::ostream& out, const DjButton& button) {
    out << "{\"active\":" << static_cast<int>(button.active)
        << ",\"solo\":" << static_cast<int>(button.solo) << ",\"content\":" << button.content
        << ",\"scene\":";
    writeJsonUniverse(out, button.scene);
    out << ",\"chase\":";
    writeJsonChase(out, button.chase);
    out << ",\"label\":";
    writeJsonString(out, button.label);
    out << ",\"fileName\":";
    writeJsonString(out, button.fileName);
    out << '}';
}

}  // namespace tarvolin::cli
