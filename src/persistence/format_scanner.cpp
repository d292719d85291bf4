/*
 * Turns bytes in memory into numbers, single bytes and lines by moving one cursor, pos_, forward
 * over a view the scanner does not own. The number readers skip white space, work on a local copy
 * of the cursor, and store the cursor and the target only once a number is certain, so a failed
 * call consumes at most the white space in front. The byte and line readers skip nothing, so the
 * caller decides where white space counts.
 */
#include "persistence/format_scanner.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvolin {

namespace {

bool isSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// The word must be given in lower case, since only the characters of s are folded before the
// comparison.
bool startsWithNoCase(std::string_view s, std::string_view word) {
    if (s.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(s[i]) != word[i])
            return false;
    }
    return true;
}

}  // namespace

void FormatScanner::skipWhitespace() {
    while (pos_ < bytes_.size() && isSpace(static_cast<unsigned char>(bytes_[pos_])))
        ++pos_;
}

bool FormatScanner::readInt(std::int32_t& out) {
    skipWhitespace();
    std::size_t p = pos_;
    bool negative = false;
    if (p < bytes_.size() && (bytes_[p] == '+' || bytes_[p] == '-')) {
        negative = bytes_[p] == '-';
        ++p;
    }
    if (p >= bytes_.size() || !isDigit(static_cast<unsigned char>(bytes_[p])))
        return false;
    std::int64_t value = 0;
    // This is 2147483648, one more than the largest int32, so that the magnitude of -2147483648
    // can still be held before the sign is applied.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (p < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[p]))) {
        // Digits after the limit are consumed but no longer added, which keeps the 64-bit value
        // from overflowing. For 99999999999 the value stops at 9999999999 and is clamped to
        // 2147483647 below, with the cursor behind the last digit.
        if (value < kLimit)
            value = value * 10 + (bytes_[p] - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        value = std::numeric_limits<std::int32_t>::min();
    out = static_cast<std::int32_t>(value);
    pos_ = p;
    return true;
}

bool FormatScanner::readHex(std::int32_t& out) {
    skipWhitespace();
    std::size_t p = pos_;
    bool negative = false;
    if (p < bytes_.size() && (bytes_[p] == '+' || bytes_[p] == '-')) {
        negative = bytes_[p] == '-';
        ++p;
    }
    // The prefix is skipped only when a hexadecimal digit follows it. With "0xg" the lone 0 is
    // read as the number and the cursor stops at the x.
    if (p + 2 < bytes_.size() && bytes_[p] == '0' && lower(bytes_[p + 1]) == 'x' &&
        hexValue(static_cast<unsigned char>(bytes_[p + 2])) >= 0) {
        p += 2;
    }
    if (p >= bytes_.size() || hexValue(static_cast<unsigned char>(bytes_[p])) < 0)
        return false;
    std::uint32_t value = 0;
    bool overflow = false;
    while (p < bytes_.size()) {
        const int digit = hexValue(static_cast<unsigned char>(bytes_[p]));
        if (digit < 0)
            break;
        // A value above 0x0FFFFFFF has its top four bits in use, so the next shift would lose a
        // digit. The flag turns the result into all ones after the loop.
        if (value > 0x0FFFFFFFu)
            overflow = true;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
        ++p;
    }
    if (overflow)
        value = 0xFFFFFFFFu;
    // Unsigned subtraction wraps, so "-1" gives 0xFFFFFFFF, which is -1 again in the signed
    // target.
    if (negative)
        value = 0u - value;
    out = static_cast<std::int32_t>(value);
    pos_ = p;
    return true;
}

bool FormatScanner::readFloat(float& out) {
    skipWhitespace();
    std::size_t p = pos_;
    bool negative = false;
    if (p < bytes_.size() && (bytes_[p] == '+' || bytes_[p] == '-')) {
        negative = bytes_[p] == '-';
        ++p;
    }
    const std::string_view tail = bytes_.substr(p);
    if (startsWithNoCase(tail, "inf")) {
        // The longer word is tested first; an incomplete one such as "infinit" takes three
        // characters and leaves "init" unread.
        p += startsWithNoCase(tail, "infinity") ? 8 : 3;
        out = negative ? -std::numeric_limits<float>::infinity()
                       : std::numeric_limits<float>::infinity();
        pos_ = p;
        return true;
    }
    if (startsWithNoCase(tail, "nan")) {
        p += 3;
        out = negative ? -std::numeric_limits<float>::quiet_NaN()
                       : std::numeric_limits<float>::quiet_NaN();
        pos_ = p;
        return true;
    }
    // Find the longest prefix in the decimal float syntax.
    std::size_t q = p;
    // Digits on both sides of the point count together, so "5." and ".5" are numbers while a lone
    // "." is refused.
    std::size_t digits = 0;
    while (q < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[q])))
        ++q, ++digits;
    if (q < bytes_.size() && bytes_[q] == '.') {
        ++q;
        while (q < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[q])))
            ++q, ++digits;
    }
    if (digits == 0)
        return false;
    if (q < bytes_.size() && (bytes_[q] == 'e' || bytes_[q] == 'E')) {
        std::size_t e = q + 1;
        if (e < bytes_.size() && (bytes_[e] == '+' || bytes_[e] == '-'))
            ++e;
        // The exponent joins the number only if it has a digit. For "1e+" the number ends before
        // the e, and the value is 1.
        if (e < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[e]))) {
            while (e < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[e])))
                ++e;
            q = e;
        }
    }
    float value = 0.0f;
    const char* first = bytes_.data() + p;
    const char* last = bytes_.data() + q;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a float: the C library gives infinity for large and zero for tiny magnitudes.
        double wide = 0.0;
        const auto widened = std::from_chars(first, last, wide, std::chars_format::general);
        if (widened.ec == std::errc{}) {
            // 1e-50 is too small for a float but fits a double, and narrowing it gives zero.
            value = static_cast<float>(wide);
        } else {
            const std::string_view text(first, static_cast<std::size_t>(last - first));
            const std::size_t e = text.find_first_of("eE");
            const bool negativeExponent =
                e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
            // Even a double cannot hold the number here, so the sign of the exponent decides:
            // 1e-400 becomes zero and 1e400 infinity.
            value = negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
        }
    } else if (result.ec != std::errc{}) {
        return false;
    }
    out = negative ? -value : value;
    pos_ = q;
    return true;
}

bool FormatScanner::readRaw(std::uint8_t& out) {
    if (pos_ >= bytes_.size())
        return false;
    out = static_cast<std::uint8_t>(bytes_[pos_++]);
    return true;
}

bool FormatScanner::consume(char c) {
    if (pos_ >= bytes_.size() || bytes_[pos_] != c)
        return false;
    ++pos_;
    return true;
}

bool FormatScanner::readLine(std::string& out, bool stripCr) {
    // An empty line still returns true with an empty string; false means that no bytes were left,
    // and then out keeps its old content.
    if (pos_ >= bytes_.size())
        return false;
    const std::size_t end = bytes_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
    std::string_view line = bytes_.substr(pos_, stop - pos_);
    if (stripCr && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    out.assign(line);
    pos_ = end == std::string_view::npos ? bytes_.size() : end + 1;
    return true;
}

}  // namespace tarvolin
