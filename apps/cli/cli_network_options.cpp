/*
 * Turns the repeatable --artnet and --sacn options into output configurations and opens network
 * outputs from them. The names are registered before CliArgs::parse, the values are read after it,
 * and the resulting list goes to OpenNetworkForCli.
 */
#include "cli_network_options.h"

#include <cstdio>

#include "engine/kept_network_outputs.h"

namespace tarvolin::cli {

// The second set stays unnamed because both options take a value and neither is a plain flag.
void addNetworkOptionNames(std::set<std::string>& valueOptions, std::set<std::string>&) {
    valueOptions.insert("--artnet");
    valueOptions.insert("--sacn");
}

bool readNetworkOptions(const CliArgs& cli, std::vector<NetworkOutputConfig>& out,
                        std::string& error) {
    // Art-Net outputs come before sACN ones in out, whatever their order on the command line.
    for (const auto& [option, protocol] : {std::pair{"--artnet", NetworkProtocol::ArtNet},
                                           std::pair{"--sacn", NetworkProtocol::Sacn}}) {
        for (const std::string& value : cli.values(option)) {
            NetworkOutputConfig config;
            std::string why = NetworkOutputConfig::Parse(protocol, value, config);
            if (!why.empty()) {
                // Configurations read before the bad value stay in out, so the list counts only
                // when true is returned.
                error = std::string("option ") + option + ": " + why;
                return false;
            }
            out.push_back(config);
        }
    }
    return true;
}

std::unique_ptr<NetworkOutputs> OpenNetworkForCli(const std::vector<NetworkOutputConfig>& extra,
                                                  const std::string& programDirectory,
                                                  bool withKept) {
    return OpenNetworkOutputs(extra, programDirectory, withKept, [](const std::string& m) {
        std::fprintf(stderr, "tarvolin-cli: %s\n", m.c_str());
    });
}

}  // namespace tarvolin::cli
