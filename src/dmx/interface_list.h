// The USB-DMX512 interfaces found at start-up and how they are named and recognised across runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

struct InterfaceList {
    std::int32_t count = 0;
    std::vector<std::string> serials;       // at most 255 characters each
    std::vector<std::string> descriptions;  // at most 255 characters each
};

inline constexpr const char* kPseudoInterfaceDescription = "Open USB-DMX512";
inline constexpr const char* kPseudoInterfaceSerial = "0";

// The 16-bit id stored in the configuration file: the last two characters of the serial, the
// last one in the high byte; a one-character serial gives its code; an empty serial gives 0,
// which matches nothing because 0 means "none".
std::int32_t InterfaceId(std::string_view serial);

// "%s (%s)": the description and the last two characters of the serial.
std::string InterfaceMenuText(std::string_view description, std::string_view serial);

// The id of the interface at a device index, or 0 when the index is not a list position (what
// the configuration file stores for a role).
std::int32_t InterfaceIdAt(const InterfaceList& list, int index);

}  // namespace tarvolin
