/*
 * Turns the XML description of a lighting fixture into its modes, each a gap-free list of channels
 * with an axis, a role and value ranges. ReadFixtureDefinition loads the bytes and hands them to
 * ParseFixtureDefinition, which first works out the meaning of each described channel and then
 * looks these up by name while building the modes. A channel's meaning comes from its preset, else
 * its group, else the words of its name. A mode with unusable channel numbers is skipped, and
 * reading fails when no mode is left.
 */
#include "scenes/fixture_definition.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

namespace tarvolin {

namespace {

// Text consisting of white space alone becomes empty, which the callers treat like a missing
// element. Channel names are trimmed both where they are described and where a mode uses them, so
// the lookup in ModeChannels matches despite indentation in the XML.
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
    // Only the coarse channel of a pair gets an axis: "PositionPanFine" matches neither test and,
    // without a Group, ends as None. RoleFromPreset is what tells the fine byte apart.
    const std::string_view preset = channel.attribute("Preset").as_string();
    if (preset == "PositionPan" || preset == "PositionXAxis")
        return ChannelAxis::Pan;
    if (preset == "PositionTilt" || preset == "PositionYAxis")
        return ChannelAxis::Tilt;
    // A Group without a Byte attribute counts as coarse.
    const pugi::xml_node group = channel.child("Group");
    if (!group || group.attribute("Byte").as_int(0) != 0)
        return ChannelAxis::None;
    const std::string kind = Trimmed(group.child_value());
    if (kind == "Pan")
        return ChannelAxis::Pan;
    if (kind == "Tilt")
        return ChannelAxis::Tilt;
    return ChannelAxis::None;
}

// Splits at everything that is not a letter or digit: "Red/Green" gives "red" and "green". Digits
// stay attached, so "Colour1" is the single word "colour1" and does not match "colour".
std::vector<std::string> LowerWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            // The move leaves `word` in an unspecified state; clear() makes it empty for the next
            // word.
            words.push_back(std::move(word));
            word.clear();
        }
    }
    // The last word has no separator behind it to trigger the push in the loop.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Compares whole words, so "expand" does not count as "pan". `word` must be in lower case, as
// LowerWords delivers its words.
bool Has(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The preset must match exactly, including case; one that is not in the table, or an empty one,
// gives Other.
ChannelRole RoleFromPreset(std::string_view preset) {
    static constexpr std::pair<std::string_view, ChannelRole> kPresets[] = {
        {"IntensityMasterDimmer", ChannelRole::Intensity},
        {"IntensityDimmer", ChannelRole::Intensity},
        {"IntensityRed", ChannelRole::Red},
        {"IntensityGreen", ChannelRole::Green},
        {"IntensityBlue", ChannelRole::Blue},
        {"IntensityWhite", ChannelRole::White},
        {"IntensityAmber", ChannelRole::Amber},
        {"ColorWheel", ChannelRole::ColourWheel},
        {"ColorMacro", ChannelRole::ColourWheel},
        {"ShutterStrobeSlowFast", ChannelRole::Shutter},
        {"ShutterStrobeFastSlow", ChannelRole::Shutter},
        {"PositionPan", ChannelRole::Pan},
        {"PositionXAxis", ChannelRole::Pan},
        {"PositionPanFine", ChannelRole::PanFine},
        {"PositionTilt", ChannelRole::Tilt},
        {"PositionYAxis", ChannelRole::Tilt},
        {"PositionTiltFine", ChannelRole::TiltFine},
    };
    for (const auto& [name, role] : kPresets) {
        if (preset == name)
            return role;
    }
    return ChannelRole::Other;
}

// Older definitions say what a channel does with a group, the byte of a 16-bit value and, for
// intensities, the colour of the emitter.
ChannelRole RoleFromGroup(const pugi::xml_node& channel) {
    const pugi::xml_node group = channel.child("Group");
    const std::string kind = Trimmed(group.child_value());
    const bool fine = group.attribute("Byte").as_int(0) != 0;
    if (kind == "Pan")
        return fine ? ChannelRole::PanFine : ChannelRole::Pan;
    if (kind == "Tilt")
        return fine ? ChannelRole::TiltFine : ChannelRole::Tilt;
    // Has to come after pan and tilt, which have fine roles of their own. For the other groups the
    // low byte would otherwise pass for a second dimmer, shutter or wheel.
    if (fine)
        return ChannelRole::Other;
    if (kind == "Colour")
        return ChannelRole::ColourWheel;
    if (kind == "Shutter")
        return ChannelRole::Shutter;
    if (kind == "Intensity") {
        const std::string colour = Trimmed(channel.child_value("Colour"));
        if (colour.empty())
            return ChannelRole::Intensity;
        const ChannelRole byColour = RoleFromChannelName(colour);
        // The colour text goes through the same word rules as a channel name, so "Red" gives Red.
        // A text that reads as a dimmer there becomes Other: an intensity channel with a colour
        // given is not the fixture's overall dimmer.
        return byColour == ChannelRole::Intensity ? ChannelRole::Other : byColour;
    }
    return ChannelRole::Other;
}

// Takes exactly "#" and six hex digits: "#ff8000" gives 0xff8000. The signed 64-bit result leaves
// -1 free to mean "no colour", distinct from black, which is 0.
std::int64_t HexColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        return -1;
    std::int64_t rgb = 0;
    for (char c : text.substr(1)) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : c >= 'a' && c <= 'f'                      ? c - 'a' + 10
                          : c >= 'A' && c <= 'F'                      ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0)
            return -1;
        // Six digits at most reach this, so the value stays within 0xffffff and the cast in
        // RangesOf loses nothing.
        rgb = rgb * 16 + digit;
    }
    return rgb;
}

// The preset decides when it is a known one; the words of the name are only a fallback.
RangeEffect ShutterEffect(std::string_view preset, std::string_view name) {
    if (preset == "ShutterOpen" || preset == "LampOn")
        return RangeEffect::Open;
    if (preset == "ShutterClose" || preset == "LampOff")
        return RangeEffect::Closed;
    if (preset.starts_with("Strobe") || preset.starts_with("Pulse"))
        return RangeEffect::Strobe;
    // The order settles mixed names: "Strobe, open to closed" is Strobe because the strobe words
    // are tested first, and "close" wins over "open".
    const std::vector<std::string> words = LowerWords(name);
    if (Has(words, "strobe") || Has(words, "strobing") || Has(words, "flash") ||
        Has(words, "pulse"))
        return RangeEffect::Strobe;
    if (Has(words, "closed") || Has(words, "close") || Has(words, "blackout"))
        return RangeEffect::Closed;
    if (Has(words, "open") || Has(words, "on"))
        return RangeEffect::Open;
    return RangeEffect::Other;
}

// The ranges of a colour wheel (the colour each names, by value or by name) or of a shutter.
std::vector<ChannelRange> RangesOf(const pugi::xml_node& channel, ChannelRole role) {
    std::vector<ChannelRange> ranges;
    if (role != ChannelRole::ColourWheel && role != ChannelRole::Shutter)
        return ranges;
    for (const pugi::xml_node& capability : channel.children("Capability")) {
        // A missing Min is negative and a missing Max falls below any valid Min, so both are
        // rejected below. What passes satisfies 0 <= min <= max <= 255 and fits the 8-bit fields.
        const int min = capability.attribute("Min").as_int(-1);
        const int max = capability.attribute("Max").as_int(-1);
        if (min < 0 || max > 255 || min > max)
            continue;
        ChannelRange range;
        range.min = static_cast<std::uint8_t>(min);
        range.max = static_cast<std::uint8_t>(max);
        const std::string name = Trimmed(capability.child_value());
        const std::string_view preset = capability.attribute("Preset").as_string();
        if (role == ChannelRole::Shutter) {
            range.effect = ShutterEffect(preset, name);
        } else {
            // Each source is tried only while the one before gave -1: Res1, then Color, then the
            // words of the name. A Res1 that holds something other than "#rrggbb" therefore does
            // no harm.
            std::int64_t rgb = HexColour(capability.attribute("Res1").as_string());
            if (rgb < 0)
                rgb = HexColour(capability.attribute("Color").as_string());
            if (rgb < 0)
                rgb = ColourFromName(name);
            if (rgb >= 0) {
                range.effect = RangeEffect::Colour;
                range.rgb = static_cast<std::uint32_t>(rgb);
            }
        }
        // A wheel range whose colour stays unknown is kept too, with the default effect, so its
        // values remain covered.
        ranges.push_back(range);
    }
    // A strobe channel described by its preset alone: open at 0, flashing faster above.
    if (ranges.empty() && role == ChannelRole::Shutter &&
        RoleFromPreset(channel.attribute("Preset").as_string()) == ChannelRole::Shutter) {
        // Also reached when every capability was rejected above. A shutter recognised by its group
        // or name has no preset and keeps an empty list.
        ranges.push_back({0, 0, RangeEffect::Open, 0});
        ranges.push_back({1, 255, RangeEffect::Strobe, 0});
    }
    return ranges;
}

// What the definition says about one channel, held by name until the modes are read. The defaults
// stand for a channel about which nothing is known.
struct ChannelMeaning {
    ChannelAxis axis = ChannelAxis::None;
    ChannelRole role = ChannelRole::Other;
    std::vector<ChannelRange> ranges;
};

ChannelMeaning MeaningOf(const pugi::xml_node& channel) {
    ChannelMeaning meaning;
    meaning.axis = AxisOf(channel);
    // This view points into the XML document's memory and must not outlive it; the meaning
    // returned holds no such views.
    const std::string_view preset = channel.attribute("Preset").as_string();
    if (!preset.empty()) {
        // A preset that is present but unknown gives Other; neither the group nor the name is
        // consulted then.
        meaning.role = RoleFromPreset(preset);
    } else if (channel.child("Group")) {
        meaning.role = RoleFromGroup(channel);
    } else {
        meaning.role = RoleFromChannelName(Trimmed(channel.attribute("Name").as_string()));
    }
    // Needs the role set above, since it decides whether capabilities are read as colours or as
    // shutter effects.
    meaning.ranges = RangesOf(channel, meaning.role);
    return meaning;
}

// The head's pan and tilt range: the mode's own physical description, else the definition's.
void ReadFocus(const pugi::xml_node& mode, const pugi::xml_node& root, FixtureMode& into) {
    // pugixml returns null nodes for missing elements and lets calls on them chain, so no level
    // needs its own check.
    pugi::xml_node focus = mode.child("Physical").child("Focus");
    // The fallback replaces the whole element: a mode whose Focus gives PanMax alone gets a tilt
    // of 0, not the definition's TiltMax.
    if (!focus)
        focus = root.child("Physical").child("Focus");
    // With no Focus in either place both values are 0; negative numbers also become 0.
    into.panDegrees = std::clamp(focus.attribute("PanMax").as_int(0), 0, 7200);
    into.tiltDegrees = std::clamp(focus.attribute("TiltMax").as_int(0), 0, 7200);
}

// The mode's channels in DMX order; nothing when the mode cannot be patched.
std::optional<std::vector<FixtureChannel>> ModeChannels(
    const pugi::xml_node& mode, const std::map<std::string, ChannelMeaning>& meanings) {
    // Keyed by channel number, so the XML may list the channels in any order.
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
        // label for the fader, and all that is known about what it does.
        if (const auto meaning = meanings.find(channel.name); meaning != meanings.end()) {
            // Copied rather than moved, because several modes can use the same described channel.
            channel.axis = meaning->second.axis;
            channel.role = meaning->second.role;
            channel.ranges = meaning->second.ranges;
        } else {
            channel.role = RoleFromChannelName(channel.name);
        }
        // Two channels on one number make the whole mode unusable, since either could be the right
        // one.
        if (!byNumber.emplace(n, std::move(channel)).second)
            return std::nullopt;
    }
    // The keys are unique and not negative, so the list runs from 0 without gaps exactly when the
    // last key is the count minus one. Numbers 0, 1, 3 give a last key of 3 against 2 and are
    // refused. The empty test must come first, as rbegin() of an empty map cannot be read.
    if (byNumber.empty() || byNumber.rbegin()->first != static_cast<long long>(byNumber.size()) - 1)
        return std::nullopt;
    std::vector<FixtureChannel> channels;
    channels.reserve(byNumber.size());
    for (auto& [number, channel] : byNumber)
        channels.push_back(std::move(channel));
    return channels;
}

// Starts from a new result, so nothing ParseFixtureDefinition had filled in before the error
// reaches the caller.
FixtureReadResult Failure(std::string error) {
    FixtureReadResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

// Guesses the role from whole words, and the order of the tests matters: the words set aside come
// first, so "Pan/Tilt speed" is Other and not a movement.
ChannelRole RoleFromChannelName(std::string_view name) {
    const std::vector<std::string> words = LowerWords(name);
    // Speeds, macros and fine bytes of what is drawn move nothing the stage view shows.
    for (const char* aside :
         {"speed", "time", "mode", "macro", "temperature", "rotation", "effect"}) {
        if (Has(words, aside))
            return ChannelRole::Other;
    }
    const bool fine = Has(words, "fine") || Has(words, "lsb");
    // A name with both axes, such as "Pan/Tilt", fits neither role and becomes Other.
    if (Has(words, "pan"))
        return Has(words, "tilt") ? ChannelRole::Other
               : fine             ? ChannelRole::PanFine
                                  : ChannelRole::Pan;
    if (Has(words, "tilt"))
        return fine ? ChannelRole::TiltFine : ChannelRole::Tilt;
    // Pan and tilt have returned by now, so "Dimmer fine" ends here instead of being taken for the
    // dimmer.
    if (fine)
        return ChannelRole::Other;
    // Tested before the shutter words: a combined "Dimmer/Strobe" channel counts as Intensity.
    if (Has(words, "dimmer") || Has(words, "intensity") || Has(words, "master"))
        return ChannelRole::Intensity;
    if (Has(words, "strobe") || Has(words, "shutter"))
        return ChannelRole::Shutter;
    if (Has(words, "colour") || Has(words, "color") || Has(words, "wheel"))
        return ChannelRole::ColourWheel;
    static constexpr std::pair<std::string_view, ChannelRole> kEmitters[] = {
        {"red", ChannelRole::Red},     {"green", ChannelRole::Green}, {"blue", ChannelRole::Blue},
        {"white", ChannelRole::White}, {"amber", ChannelRole::Amber},
    };
    // Other doubles as "none found yet", which is how the loop notices a second emitter.
    ChannelRole found = ChannelRole::Other;
    for (const auto& [word, role] : kEmitters) {
        if (Has(words, word)) {
            // "Red/Green" and the like mix two emitters on one channel: not one of them.
            if (found != ChannelRole::Other)
                return ChannelRole::Other;
            found = role;
        }
    }
    return found;
}

// The first word of the name that is a known colour wins, whatever the order of the table: "Light
// blue" skips "light" and gives 0x0000ff, "Red + Blue" gives 0xff0000. Without a known word the
// result is -1.
std::int64_t ColourFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, std::uint32_t> kColours[] = {
        {"white", 0xffffff},  {"red", 0xff0000},       {"green", 0x00ff00},
        {"blue", 0x0000ff},   {"yellow", 0xffff00},    {"amber", 0xffbf00},
        {"orange", 0xff8000}, {"cyan", 0x00ffff},      {"magenta", 0xff00ff},
        {"purple", 0x8000ff}, {"violet", 0x8000ff},    {"lavender", 0xb080ff},
        {"pink", 0xff80c0},   {"turquoise", 0x40e0d0}, {"uv", 0x6000ff},
        {"lime", 0x80ff00},   {"teal", 0x008080},      {"congo", 0x4000a0},
        {"gold", 0xffd000},   {"aqua", 0x00ffff},      {"cto", 0xffc080},
        {"ctb", 0xc0d8ff},
    };
    for (const std::string& word : LowerWords(name)) {
        for (const auto& [colour, rgb] : kColours) {
            if (word == colour)
                return rgb;
        }
    }
    return -1;
}

FixtureReadResult ParseFixtureDefinition(std::string_view xml) {
    // Checked before parsing, so an oversized text never costs the memory of a document tree.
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
    // The type may be empty; manufacturer and model may not.
    if (definition.manufacturer.empty() || definition.model.empty())
        return Failure("no manufacturer or no model");

    // Filled completely before any mode is read, so a mode may stand ahead of the channels it
    // names. When two channels share a name, emplace keeps the first.
    std::map<std::string, ChannelMeaning> meanings;
    for (const pugi::xml_node& channel : root.children("Channel"))
        meanings.emplace(Trimmed(channel.attribute("Name").as_string()), MeaningOf(channel));

    for (const pugi::xml_node& mode : root.children("Mode")) {
        std::optional<std::vector<FixtureChannel>> channels = ModeChannels(mode, meanings);
        // One unusable mode does not spoil the others; it is left out.
        if (!channels)
            continue;
        // Added only once its channels are known to be good, so the definition holds no half-built
        // mode. The reference is used up before the next emplace_back, which may move the modes.
        FixtureMode& added = definition.modes.emplace_back();
        added.name = Trimmed(mode.attribute("Name").as_string());
        added.channels = std::move(*channels);
        ReadFocus(mode, root, added);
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
    // The last block is usually short: read() then reports failure although gcount() bytes
    // arrived, so both are tested. A file of 70000 bytes comes as 65536, then 4464, then 0, which
    // ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so a huge file is given up at most one buffer beyond the limit.
        if (text.size() > kMaxFixtureDefinitionBytes)
            return Failure("larger than a fixture definition can be");
    }
    // Reaching the end sets the end and fail flags but not bad(), which is left for a real read
    // error.
    if (in.bad())
        return Failure("cannot be read");
    FixtureReadResult result = ParseFixtureDefinition(text);
    // The parser knows only the text, so the path is added here, and only to a usable definition.
    if (result.ok)
        result.definition.path = path;
    return result;
}

}  // namespace tarvolin
