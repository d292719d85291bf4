// Builds the program's own number-and-byte files in memory exactly as the C library's formatted
// output writes them ("%d ", "%x ", "%f ", raw "%c"), whatever the process locale is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvolin {

class FormatWriter {
public:
    // "%d " : the decimal number and one space.
    void intSpace(std::int64_t value);
    // "%x " : lower-case hexadecimal of the 32-bit pattern and one space.
    void hexSpace(std::int32_t value);
    // "%f " : six decimals (102.000000, -1.000000) and one space.
    void floatSpace(float value);
    void raw(std::uint8_t byte) { out_.push_back(static_cast<char>(byte)); }
    void text(std::string_view bytes) { out_.append(bytes); }
    void lineFeed() { out_.push_back('\n'); }

    const std::string& bytes() const { return out_; }
    std::string take() { return std::move(out_); }
    void reserve(std::size_t n) { out_.reserve(n); }

private:
    std::string out_;
};

}  // namespace tarvolin
