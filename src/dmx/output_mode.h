// The frame layout of the USB output and, with it, the cycle period. The stored values differ from
// the menu's numbering for the first two modes: the 256-slot mode is 2 and the 380-slot mode 1.
#pragma once

#include <cstdint>

namespace tarvolin {

using OutputMode = std::uint8_t;

inline constexpr OutputMode kOutputMode380 = 1;  // "mode 2 - cont (380 ch)", 30 ms
inline constexpr OutputMode kOutputMode256 = 2;  // "mode 1 - fast (256 ch)", 20 ms
inline constexpr OutputMode kOutputMode512 = 3;  // "mode 3 - full (512 ch)", 30 ms
inline constexpr OutputMode kOutputMode18 = 4;   // "mode 4 - slow (18 ch)", 18 single + 126, 30 ms

// The cycle period of a mode in milliseconds; unknown values get the 30 ms of the slow modes.
constexpr int OutputModePeriodMs(OutputMode mode) {
    return mode == kOutputMode256 ? 20 : 30;
}

}  // namespace tarvolin
