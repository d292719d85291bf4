// Fixture definitions of the lighting library many Linux lighting users already have installed:
// one ".qxf" XML file per light, naming its maker, its model and the channels of each of its
// modes. Tarvolin reads only what the patch and the stage view use: the mode names, the channel
// names in DMX order, which channels are the coarse pan and tilt of a moving light, what each
// channel does to the light (its role) and, for colour wheels and shutters, what its value ranges
// do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// The axis a channel moves, when it is the coarse (most significant) byte of a pan or tilt.
enum class ChannelAxis { None, Pan, Tilt };

// What a channel does to the light as the stage view draws it; Other for everything it does not
// draw (gobos, speeds, macros, ...).
enum class ChannelRole : std::uint8_t {
    Other,
    Intensity,  // master dimmer or dimmer
    Red,
    Green,
    Blue,
    White,
    Amber,
    ColourWheel,
    Shutter,  // shutter or strobe
    Pan,
    PanFine,
    Tilt,
    TiltFine,
};

// What a range of a colour wheel's or a shutter's values does.
enum class RangeEffect : std::uint8_t { Other, Colour, Open, Closed, Strobe };

struct ChannelRange {
    std::uint8_t min = 0;
    std::uint8_t max = 255;
    RangeEffect effect = RangeEffect::Other;
    std::uint32_t rgb = 0;  // 0xRRGGBB, for Colour

    bool operator==(const ChannelRange&) const = default;
};

struct FixtureChannel {
    std::string name;
    ChannelAxis axis = ChannelAxis::None;
    ChannelRole role = ChannelRole::Other;
    // Colour wheel and shutter only, the ranges the definition describes, in its order.
    std::vector<ChannelRange> ranges;
};

struct FixtureMode {
    std::string name;
    std::vector<FixtureChannel> channels;  // in DMX order: channel 0 is the fixture's first
    // How far the head turns over the whole pan and tilt range; 0 when the definition says
    // nothing (or is a fixed light).
    int panDegrees = 0;
    int tiltDegrees = 0;
};

struct FixtureDefinition {
    std::string manufacturer;
    std::string model;
    std::string type;  // "Color Changer", "Moving Head", ...; may be empty
    std::string path;  // the file it was read from; empty for text
    std::vector<FixtureMode> modes;
};

// A definition longer than this is no light description but a mistake or an attack.
inline constexpr std::size_t kMaxFixtureDefinitionBytes = 4 * 1024 * 1024;
// A mode with more channels cannot be patched into one universe.
inline constexpr std::size_t kMaxFixtureModeChannels = 512;

struct FixtureReadResult {
    bool ok = false;
    FixtureDefinition definition;  // valid when ok
    std::string error;             // one line saying what is wrong, when not ok
};

// The role a channel's name suggests ("Red", "Pan fine", "Master dimmer", "Colour wheel", ...),
// for channels the definition gives no preset or group, and for channels named by hand.
ChannelRole RoleFromChannelName(std::string_view name);

// The colour a capability or channel name says ("Red", "Deep blue", "White"...), 0xRRGGBB; -1 when
// the name names none.
std::int64_t ColourFromName(std::string_view name);

// Reads a definition from its XML text. A definition needs a maker, a model and at least one
// mode with channels; modes that cannot be patched (no channels, more than 512, numbers that do
// not run 0..n-1) are left out, and a definition left without modes is an error.
FixtureReadResult ParseFixtureDefinition(std::string_view xml);

// Reads the file at `path`; the result's definition remembers the path.
FixtureReadResult ReadFixtureDefinition(const std::string& path);

}  // namespace tarvolin
