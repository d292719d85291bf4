#include "engine/kept_network_outputs.h"

#include "dmx/network_settings.h"
#include "persistence/settings_file.h"

namespace tarvolin {

std::unique_ptr<NetworkOutputs> OpenNetworkOutputs(
    const std::vector<NetworkOutputConfig>& extra, const std::string& programDirectory,
    bool withKept, const std::function<void(const std::string&)>& report, const OlaConnector& ola) {
    SettingsFile settingsFile;
    const std::string settingsPath = SettingsFile::PathIn(programDirectory);
    settingsFile.load(settingsPath);
    bool generated = false;
    std::vector<std::string> problems;
    NetworkSettings settings = LoadNetworkSettings(settingsFile, generated, problems);
    for (const std::string& p : problems)
        report("settings: " + p);
    // Receivers track a source by its identity: it is kept once made.
    if (generated) {
        StoreNetworkSettings(settingsFile, settings);
        if (!settingsFile.save(settingsPath))
            report("could not keep the sACN identity in " + settingsPath);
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
    outputs->setOlaConnector(ola);
    for (const NetworkOutputConfig& config : all)
        outputs->add(config, report);
    return outputs;
}

}  // namespace tarvolin
