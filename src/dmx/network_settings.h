// The network outputs and the sACN identity kept in the settings file beside "config.dat" (so
// "config.dat" itself keeps its fixed layout). The component id is generated once per machine and
// kept, as receivers track sources by it.
#pragma once

#include <string>
#include <vector>

#include "dmx/network_output.h"

namespace tarvolin {

class SettingsFile;

inline constexpr const char* kNetworkSection = "TarvolinNet";

struct NetworkSettings {
    std::vector<NetworkOutputConfig> outputs;
    SacnCid cid{};
    int sacnPriority = 100;
};

// Reads the settings; a missing or unreadable component id is replaced by a new one and
// `generated` says so, so the caller saves it. Outputs that cannot be read are skipped, each with
// a line in `problems`.
NetworkSettings LoadNetworkSettings(const SettingsFile& file, bool& generated,
                                    std::vector<std::string>& problems);
void StoreNetworkSettings(SettingsFile& file, const NetworkSettings& settings);

// One output as its settings line: "artnet 10.0.0.5:0 1 512" (protocol, target, first channel,
// channel count), "ola 1 1 512" (the OLA universe as the target), then its options:
// "priority=150" (sACN), "interface=eth1" (where sACN multicast leaves) and "off" (kept, not sent
// to). Parse returns "" on success.
std::string FormatNetworkOutput(const NetworkOutputConfig& config);
std::string ParseNetworkOutput(const std::string& line, NetworkOutputConfig& out);

}  // namespace tarvolin
