/*
 * Turns network output settings into text and back. Each output is one line of words: protocol,
 * receiver, first channel, channel count, then options. Loading splits the stored text into lines
 * and parses each into a fresh config; storing formats each config and joins the lines again, so a
 * change to the line format has to be made in both the formatter and the parser.
 */
#include "dmx/network_settings.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "persistence/settings_file.h"

namespace tarvolin {

std::string FormatNetworkOutput(const NetworkOutputConfig& config) {
    std::ostringstream s;
    if (config.protocol == NetworkProtocol::Ola) {
        s << "ola ";
    } else {
        // Without a port the line keeps the "HOST:UNIVERSE" form earlier versions read.
        s << (config.protocol == NetworkProtocol::ArtNet ? "artnet " : "sacn ") << config.host;
        if (config.port != 0)
            s << ':' << config.port << '/';
        else
            s << ':';
    }
    s << config.universe << ' ' << config.firstChannel << ' ' << config.channelCount;
    // 0 is a valid priority and is written; only a negative one means that none was set.
    if (config.priority >= 0)
        s << " priority=" << config.priority;
    if (!config.interfaceName.empty())
        s << " interface=" << config.interfaceName;
    if (!config.enabled)
        s << " off";
    return s.str();
}

// Returns "" on success, else the message. `out` may already be partly filled when an error is
// returned, so the caller must discard it then.
std::string ParseNetworkOutput(const std::string& line, NetworkOutputConfig& out) {
    std::istringstream s(line);
    std::string protocol, target;
    int first = 1, count = 512;
    if (!(s >> protocol >> target))
        return "an output needs a protocol and a receiver: '" + line + "'";
    // A failed extraction can leave another value in the number, so the default is set again.
    if (!(s >> first))
        first = 1;
    if (!(s >> count))
        count = kDmxChannels;
    NetworkProtocol p;
    if (protocol == "artnet")
        p = NetworkProtocol::ArtNet;
    else if (protocol == "sacn")
        p = NetworkProtocol::Sacn;
    else if (protocol == "ola")
        p = NetworkProtocol::Ola;
    else
        return "unknown network protocol '" + protocol + "' (artnet, sacn or ola)";
    std::string error = NetworkOutputConfig::Parse(p, target, out);
    if (!error.empty())
        return error;
    // The last channel is first + count - 1: 500+13 ends at 512 and fits, 500+14 ends at 513 and
    // is refused.
    if (first < 1 || first > kDmxChannels || count < 1 || first + count - 1 > kDmxChannels)
        return "the channel window " + std::to_string(first) + "+" + std::to_string(count) +
               " does not fit 1..512";
    // Options after the window; earlier versions read the line without them.
    std::string option;
    while (s >> option) {
        if (option == "off") {
            out.enabled = false;
        } else if (option.rfind("priority=", 0) == 0) {
            const std::string value = option.substr(9);
            char* end = nullptr;
            const long priority = std::strtol(value.c_str(), &end, 10);
            // Text left after the digits, as in "100x", is refused too, not cut off.
            if (value.empty() || *end != '\0' || priority < 0 || priority > 200)
                return "the sACN priority '" + value + "' is not 0..200";
            out.priority = static_cast<int>(priority);
        } else if (option.rfind("interface=", 0) == 0 && option.size() > 10) {
            out.interfaceName = option.substr(10);
        } else {
            // A bare "interface=" without a name also ends here.
            return "unknown option '" + option + "' in '" + line + "'";
        }
    }
    out.firstChannel = first;
    out.channelCount = count;
    return "";
}

NetworkSettings LoadNetworkSettings(const SettingsFile& file, bool& generated,
                                    std::vector<std::string>& problems) {
    NetworkSettings settings;
    generated = false;
    auto cid = file.binary(kNetworkSection, "SacnCid");
    // The size is checked first because the copy goes into a fixed array; an id of another length
    // is replaced like a missing one.
    if (cid && cid->size() == settings.cid.size()) {
        std::copy(cid->begin(), cid->end(), settings.cid.begin());
    } else {
        settings.cid = GenerateSacnCid();
        generated = true;
    }
    // Clamped while still 64 bits wide, so a huge stored value becomes 200 instead of being
    // mangled by the cast to int.
    if (auto priority = file.integer(kNetworkSection, "SacnPriority"))
        settings.sacnPriority = static_cast<int>(std::clamp<std::int64_t>(*priority, 0, 200));
    if (auto outputs = file.text(kNetworkSection, "Outputs")) {
        std::istringstream lines(*outputs);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty())
                continue;
            NetworkOutputConfig config;
            // A bad line costs only its own output: its message goes to `problems` and the loop
            // goes on.
            std::string error = ParseNetworkOutput(line, config);
            if (error.empty())
                settings.outputs.push_back(config);
            else
                problems.push_back(error);
        }
    }
    return settings;
}

void StoreNetworkSettings(SettingsFile& file, const NetworkSettings& settings) {
    file.setBinary(kNetworkSection, "SacnCid",
                   SettingsFile::Binary(settings.cid.begin(), settings.cid.end()));
    file.setInteger(kNetworkSection, "SacnPriority", settings.sacnPriority);
    // The whole text is rebuilt from settings.outputs, so a line that failed to load is not
    // written back.
    std::string lines;
    for (const NetworkOutputConfig& c : settings.outputs)
        lines += FormatNetworkOutput(c) + "\n";
    file.setText(kNetworkSection, "Outputs", lines);
}

}  // namespace tarvolin
