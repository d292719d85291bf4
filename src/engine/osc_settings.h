// The OSC choices the settings file keeps: off by default; when on, the show receives on a port
// of this machine only (127.0.0.1) unless the user chose an interface, and sends its beats, tempo
// and levels to a receiver when one is given.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sender_filter.h"

namespace tarvolin {

class SettingsFile;

inline constexpr const char* kOscEnabled = "OscEnabled";
inline constexpr const char* kOscPort = "OscPort";
inline constexpr const char* kOscInterface = "OscInterface";
inline constexpr const char* kOscOutput = "OscOutput";
inline constexpr const char* kOscAcceptFrom = "OscAcceptFrom";
// The interface choice for every interface of the machine.
inline constexpr const char* kOscEveryInterface = "*";

struct OscSettings {
    bool enabled = false;
    int port = 8000;  // 1..65535; 0 takes a free one; below 0 nothing is received
    // "": this machine only; kOscEveryInterface; else the name of a network interface.
    std::string interfaceName;
    // "HOST:PORT" of the receiver of the beats, tempo and levels; "": none.
    std::string output;
    // Who may send commands: addresses and CIDR ranges; "" lets in the subnet of the interface
    // received on (of every interface for kOscEveryInterface; this machine for "").
    std::string acceptFrom;

    bool operator==(const OscSettings&) const = default;
};

OscSettings ReadOscSettings(const SettingsFile& settings);
void StoreOscSettings(SettingsFile& settings, const OscSettings& osc);

// A port as written: "" on success, else what is wrong with `text` quoted. `allowZero` lets 0
// stand for a free port.
std::string ParseOscPort(const std::string& text, bool allowZero, int& port);
// "HOST:PORT" (an IPv4 address or a host name, a port 1..65535): "" on success, else what is
// wrong, with `text` quoted.
std::string ParseOscTarget(const std::string& text, std::string& host, int& port);
// The address to receive on for an interface choice: "" on success, else why not.
std::string OscReceiveAddress(const std::string& interfaceName, std::uint32_t& address);
// The senders commands are taken from for an interface choice and an "Accept from:" text: ""
// on success, else why not.
std::string OscAllowedSenders(const std::string& interfaceName, const std::string& acceptFrom,
                              SenderFilter& allowed);

}  // namespace tarvolin
