// The network DMX options of `tarvolin-cli run` and `render`: --artnet and --sacn with a receiver
// as ParseNetworkTarget reads it and --ola with a universe of the local OLA daemon, each as often
// as wanted, plus the outputs kept in the settings file.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_args.h"
#include "dmx/network_output.h"

namespace tarvolin {
class Show;
}

namespace tarvolin::cli {

inline constexpr const char* kNetworkOptionsUsage =
    "  --artnet HOST[:PORT][/UNIVERSE]  also send every frame as Art-Net; UNIVERSE is a\n"
    "                        port-address 0..32767 or Net.Sub.Uni such as 0.0.1 (default 0),\n"
    "                        PORT defaults to 6454\n"
    "  --sacn HOST|multicast[:PORT][/UNIVERSE]  also send every frame as sACN (E1.31);\n"
    "                        UNIVERSE 1..63999 (default 1), PORT defaults to 5568\n"
    "                        Examples: --artnet 10.0.0.5/0.0.1, --artnet 127.0.0.1:6455/1,\n"
    "                        --sacn multicast/7. HOST:N without '/' is read as the universe,\n"
    "                        as earlier versions did.\n"
    "  --ola UNIVERSE        also send every frame to UNIVERSE (0..2147483647) of the local OLA\n"
    "                        daemon (olad); while olad is not running the run goes on and\n"
    "                        connects again in the background\n";

void addNetworkOptionNames(std::set<std::string>& valueOptions, std::set<std::string>& flags);

// Reads the options after CliArgs::parse; on a bad value sets `error` and returns false.
bool readNetworkOptions(const CliArgs& cli, std::vector<NetworkOutputConfig>& out,
                        std::string& error);

// Opens the outputs named on the command line and those kept in the settings file of the show's
// program folder, with the machine's sACN identity (created and kept there on first use), into
// the show. Problems are written to standard error once; the outputs keep trying. `withKept`
// false leaves the kept outputs out (rendering sends only where asked).
void OpenNetworkForCli(Show& show, const std::vector<NetworkOutputConfig>& extra,
                       bool withKept = true);
// As above for `run`, as live outputs: names are looked up off the cycle and an interface a kept
// output names is taken once it appears.
void StartNetworkForCli(Show& show, const std::vector<NetworkOutputConfig>& extra);

// How the command line's shows reach the local OLA daemon.
OlaConnector CliOlaConnector();

}  // namespace tarvolin::cli
