// The Art-Net, sACN and OLA outputs a show sends to: those kept in the settings file beside
// "config.dat" and any a program adds, with the machine's sACN identity (created and kept there on
// first use), so both programs send to the same receivers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dmx/network_output.h"

namespace tarvolin {

struct KeptNetworkOutputs {
    std::vector<NetworkOutputConfig> outputs;  // switched-off ones included
    SacnSource source;                         // the machine's identity and default priority
};

// Reads the kept outputs; `report` receives each problem.
KeptNetworkOutputs LoadKeptNetworkOutputs(const std::string& programDirectory,
                                          const std::function<void(const std::string&)>& report);
// Keeps `outputs` as the list of the settings file, the rest of the file as it is. False when
// the file could not be written.
bool KeepNetworkOutputs(const std::string& programDirectory,
                        const std::vector<NetworkOutputConfig>& outputs);

// Opens the outputs; `report` receives each problem, now and later from the cycle thread (it must
// not block; OLA outputs call it from their own threads). Null when there is no output.
// `withKept` false leaves the kept outputs out. OLA outputs reach the daemon through `ola`;
// without it they are refused.
std::unique_ptr<NetworkOutputs> OpenNetworkOutputs(
    const std::vector<NetworkOutputConfig>& extra, const std::string& programDirectory,
    bool withKept, const std::function<void(const std::string&)>& report,
    const OlaConnector& ola = {});

}  // namespace tarvolin
