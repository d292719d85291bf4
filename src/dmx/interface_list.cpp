/*
 * Derives an interface's stored id and menu text from its serial, with a checked lookup by index.
 */
#include "dmx/interface_list.h"

namespace tarvolin {

std::int32_t InterfaceId(std::string_view serial) {
    const std::size_t n = serial.size();
    if (n == 0)
        return 0;
    const auto code = [](char c) {
        // Through unsigned char, so characters above 127 do not turn negative.
        return static_cast<std::int32_t>(static_cast<unsigned char>(c));
    };
    if (n == 1)
        return code(serial[0]);
    // A serial ending in "12" gives 49 + 256 * 50 = 12849.
    return code(serial[n - 2]) + 256 * code(serial[n - 1]);
}

std::string InterfaceMenuText(std::string_view description, std::string_view serial) {
    const std::string_view tail = serial.size() > 2 ? serial.substr(serial.size() - 2) : serial;
    std::string text(description);
    text += " (";
    text += tail;
    text += ')';
    return text;
}

std::int32_t InterfaceIdAt(const InterfaceList& list, int index) {
    // `count` and the vector's size are separate values, so both bound the index.
    if (index < 0 || index >= list.count || index >= static_cast<int>(list.serials.size()))
        return 0;
    return InterfaceId(list.serials[static_cast<std::size_t>(index)]);
}

}  // namespace tarvolin
