/*
 * Turns the network options into output configurations and hands them to a show.
 * readNetworkOptions parses the values, and the result goes to OpenNetworkForCli or
 * StartNetworkForCli as `extra`. Both give the show the same reporter, which prints each problem
 * as one line on standard error.
 */
#include "cli_network_options.h"

#include <cstdio>

#include "engine/show.h"
#include "platform/adapters/ola_streaming_connection.h"

namespace tarvolin::cli {

void addNetworkOptionNames(std::set<std::string>& valueOptions, std::set<std::string>&) {
    valueOptions.insert("--artnet");
    valueOptions.insert("--sacn");
    valueOptions.insert("--ola");
}

bool readNetworkOptions(const CliArgs& cli, std::vector<NetworkOutputConfig>& out,
                        std::string& error) {
    // Outputs are grouped by protocol, Art-Net then sACN then OLA, not in command-line order. They
    // are appended to `out`, and those parsed before a bad value remain there.
    for (const auto& [option, protocol] :
         {std::pair{"--artnet", NetworkProtocol::ArtNet},
          std::pair{"--sacn", NetworkProtocol::Sacn}, std::pair{"--ola", NetworkProtocol::Ola}}) {
        for (const std::string& value : cli.values(option)) {
            NetworkOutputConfig config;
            std::string why = NetworkOutputConfig::Parse(protocol, value, config);
            if (!why.empty()) {
                error = std::string("option ") + option + ": " + why;
                return false;
            }
            out.push_back(config);
        }
    }
    return true;
}

namespace {
void reportToStderr(const std::string& m) {
    std::fprintf(stderr, "tarvolin-cli: %s\n", m.c_str());
}
}  // namespace

void OpenNetworkForCli(Show& show, const std::vector<NetworkOutputConfig>& extra, bool withKept) {
    show.openNetworkOutputs(extra, withKept, reportToStderr);
}

void StartNetworkForCli(Show& show, const std::vector<NetworkOutputConfig>& extra) {
    show.startNetworkOutputs(extra, reportToStderr);
}

OlaConnector CliOlaConnector() {
    return MakeOlaStreamingConnector();
}

}  // namespace tarvolin::cli
