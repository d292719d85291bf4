// The network DMX options of `tarvolin-cli run` and `render`: --artnet HOST[:UNIVERSE] and
// --sacn HOST|multicast[:UNIVERSE], each as often as wanted, plus the outputs kept in the
// settings file.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_args.h"
#include "dmx/network_output.h"

namespace tarvolin::cli {

inline constexpr const char* kNetworkOptionsUsage =
    "  --artnet HOST[:UNIVERSE]  also send every frame as Art-Net (port-address, default 0)\n"
    "  --sacn HOST|multicast[:UNIVERSE]  also send every frame as sACN (universe, default 1)\n";

void addNetworkOptionNames(std::set<std::string>& valueOptions, std::set<std::string>& flags);

// Reads the options after CliArgs::parse; on a bad value sets `error` and returns false.
bool readNetworkOptions(const CliArgs& cli, std::vector<NetworkOutputConfig>& out,
                        std::string& error);

// Opens the outputs named on the command line and those kept in the settings file of
// `programDirectory`, with the machine's sACN identity (created and kept there on first use).
// Problems are written to standard error once; the outputs keep trying. Null when there is none.
// `withKept` false leaves the kept outputs out (rendering sends only where asked).
std::unique_ptr<NetworkOutputs> OpenNetworkForCli(const std::vector<NetworkOutputConfig>& extra,
                                                  const std::string& programDirectory,
                                                  bool withKept = true);

}  // namespace tarvolin::cli
