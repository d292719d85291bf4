// The network DMX options of `tarvolin-cli run` and `render`: --artnet and --sacn with a receiver
// as ParseNetworkTarget reads it, each as often as wanted, plus the outputs kept in the settings
// file.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_args.h"
#include "dmx/network_output.h"

namespace tarvolin::cli {

inline constexpr const char* kNetworkOptionsUsage =
    "  --artnet HOST[:PORT][/UNIVERSE]  also send every frame as Art-Net; UNIVERSE is a\n"
    "                        port-address 0..32767 or Net.Sub.Uni such as 0.0.1 (default 0),\n"
    "                        PORT defaults to 6454\n"
    "  --sacn HOST|multicast[:PORT][/UNIVERSE]  also send every frame as sACN (E1.31);\n"
    "                        UNIVERSE 1..63999 (default 1), PORT defaults to 5568\n"
    "                        Examples: --artnet 10.0.0.5/0.0.1, --artnet 127.0.0.1:6455/1,\n"
    "                        --sacn multicast/7. HOST:N without '/' is read as the universe,\n"
    "                        as earlier versions did.\n";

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
