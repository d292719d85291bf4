// Numbers typed into dialogs are read like the C library's automatic base detection: "0x" is
// hexadecimal, a leading "0" octal, conversion stops at the first non-digit, no digit gives 0.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarvolin {

inline std::int64_t ParseCNumber(std::string_view text) {
    const std::string s(text);
    return static_cast<std::int64_t>(std::strtoll(s.c_str(), nullptr, 0));
}

}  // namespace tarvolin
