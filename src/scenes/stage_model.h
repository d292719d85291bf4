// The stage view's model: the patched fixtures with what each of their channels does (the roles
// the library's mode gave when a fixture was patched from it, else what the channel names say),
// how each fixture looks for a DMX frame (colour, brightness, strobe, the beam of a moving head),
// where it stands on the stage, and how roles and places are kept per project in the settings
// file (the project file stays as it is).
//
// Window thread (and the headless renderer's one thread): nothing here runs on the cycle.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/tool_tips.h"
#include "scenes/fixture_definition.h"
#include "scenes/fixture_record.h"
#include "scenes/scene_data.h"

namespace tarvolin {

class SettingsFile;

struct ChannelRoleEntry {
    ChannelRole role = ChannelRole::Other;
    std::vector<ChannelRange> ranges;  // colour wheel and shutter only

    bool operator==(const ChannelRoleEntry&) const = default;
};

// The roles of one patched fixture's channels, and the patch they were taken for: a fixture moved
// or resized by hand afterwards no longer matches them.
struct FixtureRoles {
    std::int32_t firstAddress = -1;
    std::int32_t channelCount = 0;
    std::vector<ChannelRoleEntry> channels;  // channel j of the fixture, at most channelCount
    int panDegrees = 0;                      // 0: not known
    int tiltDegrees = 0;

    bool operator==(const FixtureRoles&) const = default;
};

// What the mode brings for a fixture patched at `firstAddress` with `channelCount` channels.
FixtureRoles RolesOfMode(const FixtureMode& mode, int firstAddress, int channelCount);
// What the channel names (tool tips) of the fixture's channels say.
FixtureRoles RolesFromNames(const ToolTipTexts& names, int firstAddress, int channelCount);
// Whether any channel does something the stage view draws.
bool DrawsAnything(const FixtureRoles& roles);

// One line of text for the settings file, and back (nothing for a line that is not one).
std::string FormatFixtureRoles(const FixtureRoles& roles);
std::optional<FixtureRoles> ParseFixtureRoles(std::string_view text);

// The roles of the fixtures patched from the library, by fixture index.
using LibraryRoles = std::array<std::optional<FixtureRoles>, kFixtures>;

enum class FixtureKind : std::uint8_t {
    Light,       // a par, a wash, a dimmer: a round icon in its colour
    MovingHead,  // pan or tilt: an icon with a beam
    Unknown,     // nothing known of its channels: a grey box at their average level
};

struct StageFixture {
    int index = 0;  // 0..15, the fixture's button
    std::string name;
    int firstAddress = 1;
    int channelCount = 0;  // up to channel 512
    FixtureKind kind = FixtureKind::Unknown;
    FixtureRoles roles;
};

// How a fixture is drawn for one frame.
struct FixtureLook {
    // The light as seen: its colour times its brightness, black while a strobe flash is dark.
    std::uint8_t red = 0, green = 0, blue = 0;
    float brightness = 0.0f;  // 0..1
    bool strobing = false;
    bool beam = false;
    // Moving heads: where the beam falls seen from above, in degrees from straight down-stage
    // (towards the audience, the bottom of the picture), positive towards the right of the
    // picture, and how far out it reaches (0 straight down .. 1 level).
    float beamAngle = 0.0f;
    float beamReach = 0.0f;

    bool operator==(const FixtureLook&) const = default;
};

// The patched fixtures (those with an address and channels) in button order.
std::vector<StageFixture> StageFixtures(const FixtureRecords& fixtures, const ToolTipTexts& names,
                                        const LibraryRoles& library);

// The look of `fixture` for `frame` at `timeMs` (the strobe's clock).
FixtureLook LookOf(const StageFixture& fixture, const DmxUniverse& frame, std::int64_t timeMs);

// Where a fixture stands, as fractions of the stage's width (0 stage left .. 1) and depth (0
// upstage .. 1 at the audience).
struct StagePosition {
    float x = 0.5f;
    float y = 0.5f;
    bool operator==(const StagePosition&) const = default;
};

using StagePositions = std::array<std::optional<StagePosition>, kFixtures>;

// How far upstage the truss of the moving heads' default row hangs, and the front row stands.
inline constexpr float kTrussDepth = 0.35f;
inline constexpr float kFrontRowDepth = 0.72f;

// The place of fixture `fixtures[k]` without one of its own: moving heads in a row on the back
// truss, the other fixtures in a row at the front, each row spread evenly.
StagePosition DefaultStagePosition(const std::vector<StageFixture>& fixtures, std::size_t k);

class StageModel {
public:
    // Takes the patch, its names and the library roles; every look is to be drawn anew.
    void setPatch(const FixtureRecords& fixtures, const ToolTipTexts& names,
                  const LibraryRoles& library);
    // The looks for `frame`; `changed(k)` says which differ from the last update.
    void update(const DmxUniverse& frame, std::int64_t timeMs);

    const std::vector<StageFixture>& fixtures() const { return fixtures_; }
    const std::vector<FixtureLook>& looks() const { return looks_; }
    bool changed(std::size_t k) const { return changed_[k] != 0; }
    // The place of fixture k: its own, else the default.
    StagePosition position(std::size_t k, const StagePositions& own) const;

private:
    std::vector<StageFixture> fixtures_;
    std::vector<FixtureLook> looks_;
    std::vector<std::uint8_t> changed_;
    bool fresh_ = true;
};

// What the settings file keeps for one project.
struct StageSettings {
    LibraryRoles roles;
    StagePositions positions;
    bool operator==(const StageSettings&) const = default;
};

// The settings file's section of the project at `projectPath`, made absolute (an unsaved project
// has one too).
std::string StageSettingsSection(std::string_view projectPath);
StageSettings ReadStageSettings(const SettingsFile& settings, std::string_view projectPath);
void StoreStageSettings(SettingsFile& settings, std::string_view projectPath,
                        const StageSettings& stage);

}  // namespace tarvolin
