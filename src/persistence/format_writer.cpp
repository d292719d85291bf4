#include "persistence/format_writer.h"

#include <charconv>
#include <cmath>

namespace tarvolin {

void FormatWriter::intSpace(std::int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    out_.push_back(' ');
}

void FormatWriter::hexSpace(std::int32_t value) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(value), 16);
    out_.append(buf, r.ptr);
    out_.push_back(' ');
}

void FormatWriter::floatSpace(float value) {
    // printf promotes the float to double and prints it rounded exactly to six decimals;
    // to_chars on the double does the same without looking at the locale.
    const double wide = value;
    if (std::isnan(wide)) {
        out_.append(std::signbit(wide) ? "-nan " : "nan ");
        return;
    }
    if (std::isinf(wide)) {
        out_.append(wide < 0 ? "-inf " : "inf ");
        return;
    }
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, wide, std::chars_format::fixed, 6);
    out_.append(buf, r.ptr);
    out_.push_back(' ');
}

}  // namespace tarvolin
