/*
 * Reads a lighting fixture's XML description into plain structs, from a file or from text already
 * in memory. Parsing first maps each described channel name to its axis, then builds each mode by
 * looking its channels up in that map, so the map must be complete before the modes are read. A
 * mode with unusable numbering is dropped on its own, while a missing maker, model or usable mode
 * fails the whole definition. Problems come back as a line of text in the result, and its
 * definition counts only when `ok` is set.
 */
#include "scenes/fixture_definition.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

namespace tarvolin {

namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Newer definitions name the meaning of a channel with a preset; older ones with a group and
// the byte of a 16-bit value (0 coarse, 1 fine).
ChannelAxis AxisOf(const pugi::xml_node& channel) {
    // A preset other than the four tested here does not settle the matter; the channel still gets
    // its chance through the group below.
    const std::string_view preset = channel.attribute("Preset").as_string();
    if (preset == "PositionPan" || preset == "PositionXAxis")
        return ChannelAxis::Pan;
    if (preset == "PositionTilt" || preset == "PositionYAxis")
        return ChannelAxis::Tilt;
    const pugi::xml_node group = channel.child("Group");
    // A missing Byte attribute reads as 0, so such a channel counts as coarse. Fine bytes are left
    // without an axis, so only the coarse one is marked as pan or tilt.
    if (!group || group.attribute("Byte").as_int(0) != 0)
        return ChannelAxis::None;
    const std::string kind = Trimmed(group.child_value());
    if (kind == "Pan")
        return ChannelAxis::Pan;
    if (kind == "Tilt")
        return ChannelAxis::Tilt;
    return ChannelAxis::None;
}

// The mode's channels in DMX order; nothing when the mode cannot be patched.
std::optional<std::vector<FixtureChannel>> ModeChannels(
    const pugi::xml_node& mode, const std::map<std::string, ChannelAxis>& axes) {
    // Keyed by channel number, so the entries come out in DMX order whatever their order in the
    // XML.
    std::map<long long, FixtureChannel> byNumber;
    for (const pugi::xml_node& entry : mode.children("Channel")) {
        const pugi::xml_attribute number = entry.attribute("Number");
        if (!number)
            return std::nullopt;
        const long long n = number.as_llong(-1);
        if (n < 0 || n >= static_cast<long long>(kMaxFixtureModeChannels))
            return std::nullopt;
        FixtureChannel channel;
        channel.name = Trimmed(entry.child_value());
        // A mode may name a channel the definition never describes; its name is still the best
        // label for the fader, but nothing is known about its axis.
        if (const auto axis = axes.find(channel.name); axis != axes.end())
            channel.axis = axis->second;
        // A number used twice rejects the mode, since emplace does not replace the first entry.
        if (!byNumber.emplace(n, std::move(channel)).second)
            return std::nullopt;
    }
    // The keys are distinct and not negative, so they run 0..n-1 exactly when the largest is n-1.
    // Channels 0, 1 and 3 give a size of 3 and a largest key of 3, not 2, and the mode is
    // rejected.
    if (byNumber.empty() || byNumber.rbegin()->first != static_cast<long long>(byNumber.size()) - 1)
        return std::nullopt;
    std::vector<FixtureChannel> channels;
    channels.reserve(byNumber.size());
    for (auto& [number, channel] : byNumber)
        channels.push_back(std::move(channel));
    return channels;
}

FixtureReadResult Failure(std::string error) {
    FixtureReadResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

FixtureReadResult ParseFixtureDefinition(std::string_view xml) {
    // The limit is tested here as well as in ReadFixtureDefinition because text can be passed in
    // directly.
    if (xml.size() > kMaxFixtureDefinitionBytes)
        return Failure("larger than a fixture definition can be");
    pugi::xml_document document;
    // No entity or DOCTYPE expansion is done by pugixml, so a definition cannot pull in files.
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return Failure(std::string("not well-formed XML (") + parsed.description() + " at byte " +
                       std::to_string(parsed.offset) + ")");
    const pugi::xml_node root = document.child("FixtureDefinition");
    if (!root)
        return Failure("no FixtureDefinition element");

    FixtureReadResult result;
    FixtureDefinition& definition = result.definition;
    definition.manufacturer = Trimmed(root.child_value("Manufacturer"));
    definition.model = Trimmed(root.child_value("Model"));
    definition.type = Trimmed(root.child_value("Type"));
    if (definition.manufacturer.empty() || definition.model.empty())
        return Failure("no manufacturer or no model");

    std::map<std::string, ChannelAxis> axes;
    // Names are trimmed here and in ModeChannels, so stray spaces do not break the match. When a
    // name is described twice, emplace keeps the first description.
    for (const pugi::xml_node& channel : root.children("Channel"))
        axes.emplace(Trimmed(channel.attribute("Name").as_string()), AxisOf(channel));

    for (const pugi::xml_node& mode : root.children("Mode")) {
        std::optional<std::vector<FixtureChannel>> channels = ModeChannels(mode, axes);
        if (!channels)
            continue;
        definition.modes.push_back(
            {Trimmed(mode.attribute("Name").as_string()), std::move(*channels)});
    }
    if (definition.modes.empty())
        return Failure("no mode with channels numbered from 0");
    result.ok = true;
    return result;
}

FixtureReadResult ReadFixtureDefinition(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Failure("cannot be opened");
    std::string text;
    char buffer[65536];
    // The last block is usually shorter than the buffer, which makes read fail although bytes
    // arrived; gcount lets that block be appended before the loop ends.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Testing after each block stops an oversized file at most one buffer past the limit
        // instead of taking all of it into memory.
        if (text.size() > kMaxFixtureDefinitionBytes)
            return Failure("larger than a fixture definition can be");
    }
    // Reaching the end of the file sets only eof and fail, so bad singles out a real read error
    // from a normal finish.
    if (in.bad())
        return Failure("cannot be read");
    FixtureReadResult result = ParseFixtureDefinition(text);
    if (result.ok)
        result.definition.path = path;
    return result;
}

}  // namespace tarvolin
