/*
 * Moves the OSC choices between the settings file and an OscSettings, and turns their text forms
 * into ports, IPv4 addresses and sender ranges. The parsing and lookup functions share one
 * convention: an empty string means success and the result is in the output parameter, otherwise
 * the string is a message for the user. The receive address and the allowed senders are both
 * derived from the same interface choice, so a change to how one reads it has to be matched in the
 * other.
 */
#include "engine/osc_settings.h"

#include <algorithm>

#include "persistence/settings_file.h"
#include "platform/udp_sender.h"

namespace tarvolin {

OscSettings ReadOscSettings(const SettingsFile& settings) {
    OscSettings osc;
    osc.enabled = settings.integer(kSettingsSection, kOscEnabled).value_or(0) != 0;
    const std::int64_t port = settings.integer(kSettingsSection, kOscPort).value_or(osc.port);
    // Checked while still 64 bits wide, because narrowing first would turn 4294967376 into 80. A
    // stored 0 or 70000 leaves the default port in place.
    if (port >= 1 && port <= 65535)
        osc.port = static_cast<int>(port);
    osc.interfaceName = settings.text(kSettingsSection, kOscInterface).value_or("");
    osc.output = settings.text(kSettingsSection, kOscOutput).value_or("");
    osc.acceptFrom = settings.text(kSettingsSection, kOscAcceptFrom).value_or("");
    return osc;
}

void StoreOscSettings(SettingsFile& settings, const OscSettings& osc) {
    settings.setInteger(kSettingsSection, kOscEnabled, osc.enabled ? 1 : 0);
    settings.setInteger(kSettingsSection, kOscPort, osc.port);
    settings.setText(kSettingsSection, kOscInterface, osc.interfaceName);
    settings.setText(kSettingsSection, kOscOutput, osc.output);
    settings.setText(kSettingsSection, kOscAcceptFrom, osc.acceptFrom);
}

std::string ParseOscPort(const std::string& text, bool allowZero, int& port) {
    // Five digits at most keeps std::stol from throwing on overflow; signs and spaces are refused,
    // while leading zeros pass, so "00080" gives 80.
    const bool digits =
        !text.empty() && text.size() <= 5 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // -1 lies below both lower limits, so malformed text falls into the range error below.
    const long value = digits ? std::stol(text) : -1;
    if (value < (allowZero ? 0 : 1) || value > 65535)
        return "a port is a number from " + std::string(allowZero ? "0" : "1") +
               " to 65535, not '" + text + "'";
    port = static_cast<int>(value);
    return "";
}

std::string ParseOscTarget(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    // A second colon is refused, so an IPv6 literal such as "::1:8000" does not pass.
    if (colon == std::string::npos || colon == 0 || text.find(':') != colon)
        return "the receiver is written HOST:PORT, not '" + text + "'";
    // Parsed into a local so that host and port change only together, once both parts are
    // accepted.
    int p = 0;
    if (!ParseOscPort(text.substr(colon + 1), false, p).empty())
        return "the receiver's port is a number from 1 to 65535, not '" + text + "'";
    host = text.substr(0, colon);
    port = p;
    return "";
}

std::string OscReceiveAddress(const std::string& interfaceName, std::uint32_t& address) {
    if (interfaceName.empty()) {
        address = 0x7F000001;  // 127.0.0.1
        return "";
    }
    if (interfaceName == kOscEveryInterface) {
        address = 0;
        return "";
    }
    for (const Ipv4Interface& i : ListIpv4Interfaces()) {
        if (i.name == interfaceName) {
            address = i.address;
            return "";
        }
    }
    return "the network interface '" + interfaceName + "' has no IPv4 address";
}

std::string OscAllowedSenders(const std::string& interfaceName, const std::string& acceptFrom,
                              SenderFilter& allowed) {
    // A list the user wrote replaces the default, so a booth can let in one tablet alone.
    if (acceptFrom.find_first_not_of(", \t") != std::string::npos)
        return ParseSenderRanges(acceptFrom, allowed);
    // Also reached when acceptFrom holds nothing but commas, spaces and tabs.
    if (interfaceName.empty()) {
        allowed.add(0x7F000000, 0xFF000000);  // 127.0.0.0/8
        return "";
    }
    bool found = false;
    for (const Ipv4Interface& i : ListIpv4Interfaces()) {
        if (interfaceName == kOscEveryInterface || i.name == interfaceName) {
            // An interface without a netmask lets in its own address, never everyone.
            allowed.add(i.address, i.netmask != 0 ? i.netmask : 0xFFFFFFFF);
            found = true;
        }
    }
    // With kOscEveryInterface this fails only when no interface is listed at all.
    return found ? "" : "the network interface '" + interfaceName + "' has no IPv4 address";
}

}  // namespace tarvolin
