#include "cli_network_options.h"

#include <cstdio>

#include "dmx/network_settings.h"
#include "persistence/settings_file.h"

namespace tarvolin::cli {

void addNetworkOptionNames(std::set<std::string>& valueOptions, std::set<std::string>&) {
    valueOptions.insert("--artnet");
    valueOptions.insert("--sacn");
}

bool readNetworkOptions(const CliArgs& cli, std::vector<NetworkOutputConfig>& out,
                        std::string& error) {
    for (const auto& [option, protocol] : {std::pair{"--artnet", NetworkProtocol::ArtNet},
                                           std::pair{"--sacn", NetworkProtocol::Sacn}}) {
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

std::unique_ptr<NetworkOutputs> OpenNetworkForCli(const std::vector<NetworkOutputConfig>& extra,
                                                  const std::string& programDirectory,
                                                  bool withKept) {
    SettingsFile settingsFile;
    const std::string settingsPath = SettingsFile::PathIn(programDirectory);
    settingsFile.load(settingsPath);
    bool generated = false;
    std::vector<std::string> problems;
    NetworkSettings settings = LoadNetworkSettings(settingsFile, generated, problems);
    for (const std::string& p : problems)
        std::fprintf(stderr, "tarvolin-cli: settings: %s\n", p.c_str());
    if (generated) {
        StoreNetworkSettings(settingsFile, settings);
        if (!settingsFile.save(settingsPath))
            std::fprintf(stderr, "tarvolin-cli: could not keep the sACN identity in %s\n",
                         settingsPath.c_str());
    }
    std::vector<NetworkOutputConfig> all;
    if (withKept)
        all = settings.outputs;
    all.insert(all.end(), extra.begin(), extra.end());
    if (all.empty())
        return nullptr;
    auto outputs = std::make_unique<NetworkOutputs>();
    SacnSource source;
    source.cid = settings.cid;
    source.priority = static_cast<std::uint8_t>(settings.sacnPriority);
    outputs->setSacnSource(source);
    for (const NetworkOutputConfig& config : all) {
        // The cycle thread reports later failures through the same line, once per change.
        outputs->add(config, [](const std::string& m) {
            std::fprintf(stderr, "tarvolin-cli: %s\n", m.c_str());
        });
    }
    return outputs;
}

}  // namespace tarvolin::cli
