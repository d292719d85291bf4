/*
 * Loads the network outputs and sACN source from the settings file, writes a changed output list
 * back, and builds the object a show sends through. Opening uses the same load as reading, so it
 * too may write the file when an identity was newly made. Both writing paths store the settings
 * they have just loaded, so values they leave alone carry over.
 */
#include "engine/kept_network_outputs.h"

#include "dmx/network_settings.h"
#include "persistence/settings_file.h"

namespace tarvolin {

namespace {

NetworkSettings readSettings(const std::string& programDirectory,
                             const std::function<void(const std::string&)>& report) {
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
        // A failed save is only reported: the settings are still returned, so this run uses the
        // identity just made.
        if (!settingsFile.save(settingsPath))
            report("could not keep the sACN identity in " + settingsPath);
    }
    return settings;
}

}  // namespace

KeptNetworkOutputs LoadKeptNetworkOutputs(const std::string& programDirectory,
                                          const std::function<void(const std::string&)>& report) {
    NetworkSettings settings = readSettings(programDirectory, report);
    KeptNetworkOutputs kept;
    kept.outputs = std::move(settings.outputs);
    kept.source.cid = settings.cid;
    kept.source.priority = static_cast<std::uint8_t>(settings.sacnPriority);
    return kept;
}

bool KeepNetworkOutputs(const std::string& programDirectory,
                        const std::vector<NetworkOutputConfig>& outputs) {
    SettingsFile settingsFile;
    const std::string settingsPath = SettingsFile::PathIn(programDirectory);
    settingsFile.load(settingsPath);
    bool generated = false;
    std::vector<std::string> problems;
    NetworkSettings settings = LoadNetworkSettings(settingsFile, generated, problems);
    // Only the list is replaced; the identity and priority just loaded are stored back with it.
    settings.outputs = outputs;
    StoreNetworkSettings(settingsFile, settings);
    return settingsFile.save(settingsPath);
}

std::unique_ptr<NetworkOutputs> OpenNetworkOutputs(
    const std::vector<NetworkOutputConfig>& extra, const std::string& programDirectory,
    bool withKept, const std::function<void(const std::string&)>& report, const OlaConnector& ola) {
    KeptNetworkOutputs kept = LoadKeptNetworkOutputs(programDirectory, report);
    std::vector<NetworkOutputConfig> all;
    // `enabled` filters the kept outputs only; those in `extra` follow as given. Two kept outputs,
    // one switched off, plus one extra give two entries.
    if (withKept)
        for (const NetworkOutputConfig& config : kept.outputs)
            if (config.enabled)
                all.push_back(config);
    all.insert(all.end(), extra.begin(), extra.end());
    // By now the settings have been read, and a new identity saved, even though no output results.
    if (all.empty())
        return nullptr;
    auto outputs = std::make_unique<NetworkOutputs>();
    outputs->setSacnSource(kept.source);
    outputs->setOlaConnector(ola);
    for (const NetworkOutputConfig& config : all)
        outputs->add(config, report);
    return outputs;
}

}  // namespace tarvolin
