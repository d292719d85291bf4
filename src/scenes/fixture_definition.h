// Fixture definitions of the lighting library many Linux lighting users already have installed:
// one ".qxf" XML file per light, naming its maker, its model and the channels of each of its
// modes. Tarvolin reads only what the patch uses: the mode names, the channel names in DMX order,
// and which channels are the coarse pan and tilt of a moving light.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolin {

// The axis a channel moves, when it is the coarse (most significant) byte of a pan or tilt.
enum class ChannelAxis { None, Pan, Tilt };

struct FixtureChannel {
    std::string name;
    ChannelAxis axis = ChannelAxis::None;
};

struct FixtureMode {
    std::string name;
    std::vector<FixtureChannel> channels;  // in DMX order: channel 0 is the fixture's first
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

// Reads a definition from its XML text. A definition needs a maker, a model and at least one
// mode with channels; modes that cannot be patched (no channels, more than 512, numbers that do
// not run 0..n-1) are left out, and a definition left without modes is an error.
FixtureReadResult ParseFixtureDefinition(std::string_view xml);

// Reads the file at `path`; the result's definition remembers the path.
FixtureReadResult ReadFixtureDefinition(const std::string& path);

}  // namespace tarvolin
