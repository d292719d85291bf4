// Reads the program's own number-and-byte files from memory the way the C library's formatted
// input reads them: "%d", "%x" and "%f" skip white space first, a raw "%c" takes the next byte
// as it is. A number that cannot be read leaves the target unchanged and the position where it
// was, so a damaged file degrades to "the values read so far" instead of failing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin {

class FormatScanner {
public:
    explicit FormatScanner(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }
    std::size_t position() const { return pos_; }
    std::string_view rest() const {
        return bytes_.substr(pos_ < bytes_.size() ? pos_ : bytes_.size());
    }

    // Space, tab, line feed, vertical tab, form feed and carriage return, as isspace() in "C".
    void skipWhitespace();

    // "%d": optional sign and decimal digits. Values beyond 32 bits saturate.
    bool readInt(std::int32_t& out);
    // "%x": optional sign, optional "0x", hexadecimal digits; the bits are kept as written.
    bool readHex(std::int32_t& out);
    // "%f": the C library's decimal float syntax (sign, digits, point, exponent, inf, nan),
    // independent of the process locale.
    bool readFloat(float& out);

    // "%c": the next byte, whatever it is.
    bool readRaw(std::uint8_t& out);
    // Consumes exactly one byte if it is `c`.
    bool consume(char c);
    // Reads up to and including the next line feed (or the end); the line feed is not returned.
    // `stripCr` drops one carriage return just before the line feed.
    bool readLine(std::string& out, bool stripCr);

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace tarvolin
