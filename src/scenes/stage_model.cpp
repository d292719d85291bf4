/*
 * Works out how each patched fixture looks for a given DMX frame and moment, and keeps channel
 * roles and stage places as text in the settings file. StageFixtures turns the patch into a
 * compact list, taking each fixture's roles from the library when they still fit and from channel
 * names otherwise; LookOf then reads a frame through those roles. StageModel holds that list with
 * looks and change flags in step, so setPatch has to run again after a patch change, before the
 * next update. The text form is written and read through the same name tables, and reading drops
 * malformed entries.
 */
#include "scenes/stage_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "persistence/settings_file.h"
#include "scenes/fixture_patch.h"

namespace tarvolin {

namespace {

// Used in both directions, for writing and for reading. These words end up in the settings file,
// so changing one makes roles stored with it unreadable. A word must not contain a space or ';',
// which separate the fields around it, and the first entry doubles as NameOf's fallback.
constexpr std::pair<ChannelRole, std::string_view> kRoleNames[] = {
    {ChannelRole::Other, "other"},       {ChannelRole::Intensity, "intensity"},
    {ChannelRole::Red, "red"},           {ChannelRole::Green, "green"},
    {ChannelRole::Blue, "blue"},         {ChannelRole::White, "white"},
    {ChannelRole::Amber, "amber"},       {ChannelRole::ColourWheel, "wheel"},
    {ChannelRole::Shutter, "shutter"},   {ChannelRole::Pan, "pan"},
    {ChannelRole::PanFine, "panfine"},   {ChannelRole::Tilt, "tilt"},
    {ChannelRole::TiltFine, "tiltfine"},
};

// Stored in the settings as well; besides space and ';', a word here must also avoid ':', at which
// ParseRange splits.
constexpr std::pair<RangeEffect, std::string_view> kEffectNames[] = {
    {RangeEffect::Other, "other"},   {RangeEffect::Colour, "colour"}, {RangeEffect::Open, "open"},
    {RangeEffect::Closed, "closed"}, {RangeEffect::Strobe, "strobe"},
};

// A value missing from the table is written as its first entry, "other" in both tables.
template <typename T, std::size_t N>
std::string_view NameOf(const std::pair<T, std::string_view> (&names)[N], T value) {
    for (const auto& [v, name] : names) {
        if (v == value)
            return name;
    }
    return names[0].second;
}

template <typename T, std::size_t N>
std::optional<T> ValueNamed(const std::pair<T, std::string_view> (&names)[N],
                            std::string_view name) {
    for (const auto& [v, n] : names) {
        if (n == name)
            return v;
    }
    return std::nullopt;
}

// Returns at least one part, even for empty text, so callers may use element 0 unchecked.
// Neighbouring separators give empty parts: "a;;b" yields "a", "" and "b". The parts are views
// into `text` and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// True only when the whole text is one number: "12x", "", " 5" and "+5" all fail. `value` may have
// been overwritten even then (12 for "12x"), so go by the result.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads one range as FormatFixtureRoles writes it, such as "0-9:open" or "10-19:colour:ff0000". A
// negative bound is rejected too, since its minus sign adds another part to the split.
std::optional<ChannelRange> ParseRange(std::string_view text) {
    const std::vector<std::string_view> fields = Split(text, ':');
    if (fields.size() < 2 || fields.size() > 3)
        return std::nullopt;
    const std::vector<std::string_view> bounds = Split(fields[0], '-');
    int min = 0, max = 0;
    if (bounds.size() != 2 || !Number(bounds[0], min) || !Number(bounds[1], max) || min < 0 ||
        max > 255 || min > max)
        return std::nullopt;
    const std::optional<RangeEffect> effect = ValueNamed(kEffectNames, fields[1]);
    // A colour has to carry its third field and no other effect may have one.
    if (!effect || (fields.size() == 3) != (*effect == RangeEffect::Colour))
        return std::nullopt;
    ChannelRange range{static_cast<std::uint8_t>(min), static_cast<std::uint8_t>(max), *effect, 0};
    // Exactly six hex digits, so the value stays within 0xffffff.
    if (fields.size() == 3 && (fields[2].size() != 6 || !Number(fields[2], range.rgb, 16)))
        return std::nullopt;
    return range;
}

// Addresses outside 1..512 read as 0, so a fixture that runs past the end of the universe needs no
// check in its callers.
int Level(const DmxUniverse& frame, int address) {
    return address >= 1 && address <= kDmxChannels ? frame[static_cast<std::size_t>(address - 1)]
                                                   : 0;
}

// The first matching range wins where ranges overlap; null means the value falls in a gap or there
// are no ranges. The pointer leads into `ranges` and is good only while that vector is unchanged.
const ChannelRange* RangeAt(const std::vector<ChannelRange>& ranges, int value) {
    for (const ChannelRange& range : ranges) {
        if (value >= range.min && value <= range.max)
            return &range;
    }
    return nullptr;
}

// Whether a shutter at `value` lets light out at `timeMs`, and whether it is flashing. A strobe
// flashes from 1 Hz at the bottom of its range to 10 Hz at the top, half of each period lit.
bool ShutterLit(const ChannelRoleEntry& shutter, int value, std::int64_t timeMs, bool& strobing) {
    // The rule for a shutter without described ranges: 0 leaves the light open, anything else
    // strobes, faster with the value across the whole 0..255.
    RangeEffect effect = value == 0 ? RangeEffect::Open : RangeEffect::Strobe;
    double position = value / 255.0;
    if (!shutter.ranges.empty()) {
        const ChannelRange* range = RangeAt(shutter.ranges, value);
        // Values the definition does not describe count as open, so a gap never blacks the light
        // out.
        effect = range ? range->effect : RangeEffect::Open;
        // Speed is measured within the range: for 64-95, value 64 gives 1 Hz and 95 gives 10 Hz. A
        // range of a single value would divide by zero and keeps value / 255 instead.
        if (range && range->max > range->min)
            position = static_cast<double>(value - range->min) / (range->max - range->min);
    }
    if (effect == RangeEffect::Closed)
        return false;
    if (effect != RangeEffect::Strobe)
        return true;
    // Set in the dark half of the period too, so the mark for strobing does not blink along. It is
    // never cleared here, which lets several shutters share one flag.
    strobing = true;
    const double hertz = 1.0 + 9.0 * position;
    // The fraction of the current period that has passed. At 10 Hz, 40 ms gives 0.4 and is lit, 60
    // ms gives 0.6 and is dark.
    const double phase = std::fmod(static_cast<double>(timeMs) * hertz / 1000.0, 1.0);
    return phase < 0.5;
}

// A coarse pan or tilt channel makes a moving head, and one of the two is enough. A fine channel
// alone does not.
FixtureKind KindOf(const FixtureRoles& roles) {
    if (!DrawsAnything(roles))
        return FixtureKind::Unknown;
    for (const ChannelRoleEntry& channel : roles.channels) {
        if (channel.role == ChannelRole::Pan || channel.role == ChannelRole::Tilt)
            return FixtureKind::MovingHead;
    }
    return FixtureKind::Light;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Keeps the address and count as given, because StageFixtures later compares both with the patch
// to see whether the roles still apply. Roles are copied for at most channelCount channels, none
// when it is negative, and a shorter mode leaves the remaining channels without an entry.
FixtureRoles RolesOfMode(const FixtureMode& mode, int firstAddress, int channelCount) {
    FixtureRoles roles;
    roles.firstAddress = firstAddress;
    roles.channelCount = channelCount;
    roles.panDegrees = mode.panDegrees;
    roles.tiltDegrees = mode.tiltDegrees;
    const std::size_t n = std::min<std::size_t>(
        mode.channels.size(), static_cast<std::size_t>(std::max(channelCount, 0)));
    for (std::size_t j = 0; j < n; ++j)
        roles.channels.push_back({mode.channels[j].role, mode.channels[j].ranges});
    return roles;
}

// Names give roles but no value ranges. A colour wheel found this way therefore never shows a
// colour, and a shutter follows the rule for shutters without ranges.
FixtureRoles RolesFromNames(const ToolTipTexts& names, int firstAddress, int channelCount) {
    FixtureRoles roles;
    roles.firstAddress = firstAddress;
    roles.channelCount = channelCount;
    for (int j = 0; j < channelCount && firstAddress + j <= kDmxChannels; ++j) {
        const int index = firstAddress - 1 + j;
        if (index < 0)
            continue;
        roles.channels.push_back({RoleFromChannelName(names[static_cast<std::size_t>(index)]), {}});
    }
    return roles;
}

bool DrawsAnything(const FixtureRoles& roles) {
    return std::any_of(roles.channels.begin(), roles.channels.end(),
                       [](const ChannelRoleEntry& c) { return c.role != ChannelRole::Other; });
}

// Writes the form ParseFixtureRoles reads: address, count, pan and tilt degrees, then one part per
// channel after a ';'. A single wheel channel at address 1 could give "1 1 0 0;wheel 0-9:open
// 10-19:colour:ff0000".
std::string FormatFixtureRoles(const FixtureRoles& roles) {
    std::string text = std::to_string(roles.firstAddress) + ' ' +
                       std::to_string(roles.channelCount) + ' ' + std::to_string(roles.panDegrees) +
                       ' ' + std::to_string(roles.tiltDegrees);
    for (const ChannelRoleEntry& channel : roles.channels) {
        text += ';';
        text += NameOf(kRoleNames, channel.role);
        for (const ChannelRange& range : channel.ranges) {
            text += ' ' + std::to_string(range.min) + '-' + std::to_string(range.max) + ':';
            text += NameOf(kEffectNames, range.effect);
            if (range.effect == RangeEffect::Colour) {
                // Six digits and the terminating zero need 7 bytes; the mask below keeps the value
                // from growing beyond six digits.
                char hex[8];
                std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(range.rgb & 0xffffff));
                text += ':';
                text += hex;
            }
        }
    }
    return text;
}

// All or nothing: one bad number, unknown word or malformed range rejects the whole text, so no
// half-read roles reach the stage. Even a trailing ';' does, since it adds a channel with an empty
// role name. Fewer channel parts than channelCount are accepted, more are not.
std::optional<FixtureRoles> ParseFixtureRoles(std::string_view text) {
    const std::vector<std::string_view> parts = Split(text, ';');
    const std::vector<std::string_view> head = Split(parts[0], ' ');
    FixtureRoles roles;
    if (head.size() != 4 || !Number(head[0], roles.firstAddress) ||
        !Number(head[1], roles.channelCount) || !Number(head[2], roles.panDegrees) ||
        !Number(head[3], roles.tiltDegrees) || roles.firstAddress < 1 ||
        roles.firstAddress > kDmxChannels || roles.channelCount < 0 ||
        roles.channelCount > kDmxChannels || roles.panDegrees < 0 || roles.tiltDegrees < 0 ||
        parts.size() - 1 > static_cast<std::size_t>(roles.channelCount))
        return std::nullopt;
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const std::vector<std::string_view> fields = Split(parts[p], ' ');
        const std::optional<ChannelRole> role = ValueNamed(kRoleNames, fields[0]);
        // 256 ranges are enough to give each value of a channel its own.
        if (!role || fields.size() - 1 > 256)
            return std::nullopt;
        ChannelRoleEntry& channel = roles.channels.emplace_back();
        channel.role = *role;
        for (std::size_t f = 1; f < fields.size(); ++f) {
            const std::optional<ChannelRange> range = ParseRange(fields[f]);
            if (!range)
                return std::nullopt;
            channel.ranges.push_back(*range);
        }
    }
    return roles;
}

// Unpatched fixtures are left out, so a place in the result is not a fixture number. With only the
// first and fourth fixture patched, the result has elements 0 and 1, whose `index` is 0 and 3.
std::vector<StageFixture> StageFixtures(const FixtureRecords& fixtures, const ToolTipTexts& names,
                                        const LibraryRoles& library) {
    std::vector<StageFixture> patched;
    for (int i = 0; i < kFixtures; ++i) {
        const FixtureRecord& record = fixtures[static_cast<std::size_t>(i)];
        if (record.firstAddress < 1 || record.firstAddress > kDmxChannels ||
            FixtureChannelCount(record) < 1)
            continue;
        StageFixture fixture;
        fixture.index = i;
        fixture.name = record.name;
        fixture.firstAddress = record.firstAddress;
        // Cut at channel 512: a fixture from 510 to 520 counts 11 channels but keeps 512 - 510 + 1
        // = 3.
        fixture.channelCount =
            std::min(FixtureChannelCount(record), kDmxChannels - record.firstAddress + 1);
        // Library roles are matched against the record's uncut count, the way they were stored.
        // Comparing with the cut count would lose them for a fixture that runs past channel 512.
        const std::optional<FixtureRoles>& fromLibrary = library[static_cast<std::size_t>(i)];
        // Roles taken for another address or size no longer describe these channels.
        if (fromLibrary && fromLibrary->firstAddress == record.firstAddress &&
            fromLibrary->channelCount == FixtureChannelCount(record)) {
            fixture.roles = *fromLibrary;
        } else {
            fixture.roles = RolesFromNames(names, record.firstAddress, fixture.channelCount);
        }
        fixture.kind = KindOf(fixture.roles);
        patched.push_back(std::move(fixture));
    }
    return patched;
}

// Depends on nothing but its arguments, so the same frame and time give the same look. One pass
// gathers the channel values by role; colour, brightness and beam are worked out afterwards, since
// channels may come in any order.
FixtureLook LookOf(const StageFixture& fixture, const DmxUniverse& frame, std::int64_t timeMs) {
    FixtureLook look;
    const int first = fixture.firstAddress;
    if (fixture.kind == FixtureKind::Unknown) {
        // Without known roles the fixture shows as a grey of its average level: channels at 255, 0
        // and 0 give 255 / 3 = 85.
        int sum = 0;
        for (int j = 0; j < fixture.channelCount; ++j)
            sum += Level(frame, first + j);
        const int average = fixture.channelCount > 0 ? sum / fixture.channelCount : 0;
        look.red = look.green = look.blue = static_cast<std::uint8_t>(average);
        look.brightness = static_cast<float>(average) / 255.0f;
        return look;
    }

    // Starts at full, so a fixture without a dimmer channel shines with its colours alone. Several
    // dimmers multiply: two at 128 leave about a quarter.
    double intensity = 1.0;
    int emitters[5] = {};  // red, green, blue, white, amber
    bool mixes = false;
    // -1 means no colour from a wheel, which keeps it apart from black, 0.
    std::int64_t wheel = -1;
    bool lit = true;
    // -1 marks a missing pan or tilt channel; 0 is a real position at the end of the range.
    double pan = -1.0, tilt = -1.0, panFine = 0.0, tiltFine = 0.0;
    for (std::size_t j = 0; j < fixture.roles.channels.size(); ++j) {
        const ChannelRoleEntry& channel = fixture.roles.channels[j];
        const int value = Level(frame, first + static_cast<int>(j));
        switch (channel.role) {
            case ChannelRole::Intensity:
                intensity *= value / 255.0;
                break;
            case ChannelRole::Red:
            case ChannelRole::Green:
            case ChannelRole::Blue:
            case ChannelRole::White:
            case ChannelRole::Amber:
                // Relies on Red, Green, Blue, White and Amber following each other in ChannelRole,
                // in the order of `emitters`. When a role occurs twice, the later channel's value
                // counts.
                emitters[static_cast<int>(channel.role) - static_cast<int>(ChannelRole::Red)] =
                    value;
                mixes = true;
                break;
            case ChannelRole::ColourWheel:
                if (const ChannelRange* range = RangeAt(channel.ranges, value);
                    range && range->effect == RangeEffect::Colour)
                    wheel = range->rgb;
                break;
            case ChannelRole::Shutter:
                // ShutterLit stands before the && so that it runs even when an earlier shutter is
                // closed; otherwise `strobing` could be missed. Light gets out only if every
                // shutter lets it.
                lit = ShutterLit(channel, value, timeMs, look.strobing) && lit;
                break;
            case ChannelRole::Pan:
                pan = value;
                break;
            case ChannelRole::PanFine:
                // The fine byte is a fraction of one coarse step: 128 adds half a step.
                panFine = value / 256.0;
                break;
            case ChannelRole::Tilt:
                tilt = value;
                break;
            case ChannelRole::TiltFine:
                tiltFine = value / 256.0;
                break;
            case ChannelRole::Other:
                break;
        }
    }

    // White is the lamp's own colour, used when neither colour channels nor a wheel say otherwise.
    // Colour channels take precedence over a wheel.
    double red = 255, green = 255, blue = 255;
    if (mixes) {
        const auto [r, g, b, white, amber] = emitters;
        // White adds to all three parts, amber fully to red and three quarters to green, each
        // capped at 255. Amber at 200 alone gives 200, 150, 0.
        red = std::min(255, r + white + amber);
        green = std::min(255, g + white + amber * 3 / 4);
        blue = std::min(255, b + white);
    } else if (wheel >= 0) {
        red = static_cast<double>((wheel >> 16) & 0xff);
        green = static_cast<double>((wheel >> 8) & 0xff);
        blue = static_cast<double>(wheel & 0xff);
    }
    const double factor = lit ? intensity : 0.0;
    look.red = static_cast<std::uint8_t>(std::lround(red * factor));
    look.green = static_cast<std::uint8_t>(std::lround(green * factor));
    look.blue = static_cast<std::uint8_t>(std::lround(blue * factor));
    // The strongest part of the colour counts: red at 200 alone with the dimmer at half gives
    // about 0.39.
    look.brightness = static_cast<float>(factor * std::max({red, green, blue}) / 255.0);

    if (fixture.kind == FixtureKind::MovingHead) {
        look.beam = true;
        // Definitions that give no range, and roles taken from names, fall back to 540 degrees of
        // pan and 270 of tilt.
        const double panRange = fixture.roles.panDegrees > 0 ? fixture.roles.panDegrees : 540;
        const double tiltRange = fixture.roles.tiltDegrees > 0 ? fixture.roles.tiltDegrees : 270;
        // Centred pan and tilt hang the head straight down with its front to the audience.
        const double panAngle = pan < 0 ? 0.0 : ((pan + panFine) / 255.0 - 0.5) * panRange;
        // A head without a tilt channel is drawn leaning 45 degrees, so that its pan shows.
        // Otherwise the middle of the range is straight down: coarse 127 with fine 128 makes
        // 127.5, which is 0 degrees, while 0 of a 270 degree range is -135.
        const double tiltAngle = tilt < 0 ? 45.0 : ((tilt + tiltFine) / 255.0 - 0.5) * tiltRange;
        const double p = panAngle * kPi / 180.0, t = tiltAngle * kPi / 180.0;
        // The beam's direction projected onto the floor, sideways and towards the audience. The
        // reach is its length, the sine of the tilt without its sign: 0 straight down, 0.71 at 45
        // degrees, 1 when level and shorter again beyond that. A negative tilt turns the beam to
        // the opposite side.
        const double across = std::sin(t) * std::sin(p);
        const double towards = std::sin(t) * std::cos(p);
        look.beamReach = static_cast<float>(std::min(1.0, std::hypot(across, towards)));
        // Straight down there is no direction on the floor to measure, so the pan angle itself is
        // used, folded into -180..180: 270 becomes -90.
        look.beamAngle = look.beamReach > 1e-6
                             ? static_cast<float>(std::atan2(across, towards) * 180.0 / kPi)
                             : static_cast<float>(std::remainder(panAngle, 360.0));
    }
    return look;
}

StagePosition DefaultStagePosition(const std::vector<StageFixture>& fixtures, std::size_t k) {
    constexpr std::size_t kPerLine = 8;
    const bool head = fixtures[k].kind == FixtureKind::MovingHead;
    std::size_t place = 0, inRow = 0;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        if ((fixtures[i].kind == FixtureKind::MovingHead) != head)
            continue;
        if (i < k)
            ++place;
        // Counts fixture k as well, so inRow is greater than place; the subtraction below cannot
        // wrap and onLine is at least 1.
        ++inRow;
    }
    const std::size_t line = place / kPerLine;
    const std::size_t onLine = std::min(kPerLine, inRow - line * kPerLine);
    const std::size_t column = place % kPerLine;
    StagePosition position;
    position.x = (static_cast<float>(column) + 0.5f) / static_cast<float>(onLine);
    position.y = (head ? kTrussDepth : kFrontRowDepth) + 0.14f * static_cast<float>(line);
    return position;
}

void StageModel::setPatch(const FixtureRecords& fixtures, const ToolTipTexts& names,
                          const LibraryRoles& library) {
    fixtures_ = StageFixtures(fixtures, names, library);
    // The three vectors have to keep one length, since update and the drawing code use the same k
    // for all of them.
    looks_.assign(fixtures_.size(), FixtureLook{});
    changed_.assign(fixtures_.size(), 1);
    fresh_ = true;
}

void StageModel::update(const DmxUniverse& frame, std::int64_t timeMs) {
    for (std::size_t k = 0; k < fixtures_.size(); ++k) {
        const FixtureLook look = LookOf(fixtures_[k], frame, timeMs);
        // Compared with the look of the previous update, so a flag lasts for one update only.
        // After setPatch each fixture counts as changed, even one whose look equals the blank one.
        // A strobe can change its look while the frame stays the same.
        changed_[k] = fresh_ || !(look == looks_[k]) ? 1 : 0;
        looks_[k] = look;
    }
    fresh_ = false;
}

// Places are stored by fixture number, not by place in the compact list, so they stay with their
// fixture when others are patched or removed.
StagePosition StageModel::position(std::size_t k, const StagePositions& own) const {
    const std::optional<StagePosition>& placed = own[static_cast<std::size_t>(fixtures_[k].index)];
    return placed ? *placed : DefaultStagePosition(fixtures_, k);
}

std::string StageSettingsSection(std::string_view projectPath) {
    std::string section = "Stage ";
    if (projectPath.empty()) {
        section += "(untitled)";
    } else {
        // The desktop program and tarvolin-cli may name the same project differently
        // ("show.tvl", "./show.tvl", "/home/me/show.tvl"): one section for all of them.
        std::error_code failed;
        // Works on the text of the path and the current directory without following symbolic
        // links, so a project opened through a link gets a section of its own. If it fails, the
        // path is used as given.
        const std::filesystem::path absolute = std::filesystem::absolute(projectPath, failed);
        section += failed ? std::string(projectPath) : absolute.lexically_normal().string();
    }
    // A section name cannot hold these; such a path shares its section with its look-alikes.
    for (char& c : section) {
        // A project "a[1].tvl" is filed under a name ending in "a_1_.tvl".
        if (c == '[' || c == ']' || c == '\n' || c == '\r')
            c = '_';
    }
    return section;
}

namespace {
std::string PositionName(int i) {
    return "Position" + std::to_string(i + 1);
}
std::string RolesName(int i) {
    return "Roles" + std::to_string(i + 1);
}
// Places are kept as whole numbers, 0.25 as 2500, which avoids decimal points in the file.
constexpr int kPositionScale = 10000;
}  // namespace

// Each entry stands alone: one that is missing, malformed or out of range leaves that fixture
// without roles or without a place of its own, and the others still load.
StageSettings ReadStageSettings(const SettingsFile& settings, std::string_view projectPath) {
    StageSettings stage;
    const std::string section = StageSettingsSection(projectPath);
    for (int i = 0; i < kFixtures; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (const std::optional<std::string> text = settings.text(section, RolesName(i)))
            stage.roles[k] = ParseFixtureRoles(*text);
        // "x y" in ten-thousandths of the stage.
        if (const std::optional<std::string> text = settings.text(section, PositionName(i))) {
            const std::vector<std::string_view> xy = Split(*text, ' ');
            int x = -1, y = -1;
            if (xy.size() == 2 && Number(xy[0], x) && Number(xy[1], y) && x >= 0 &&
                x <= kPositionScale && y >= 0 && y <= kPositionScale)
                stage.positions[k] = StagePosition{static_cast<float>(x) / kPositionScale,
                                                   static_cast<float>(y) / kPositionScale};
        }
    }
    return stage;
}

// Fixtures without roles or a place have their entries removed, not skipped; an old entry left
// behind would come back with the next ReadStageSettings.
void StoreStageSettings(SettingsFile& settings, std::string_view projectPath,
                        const StageSettings& stage) {
    const std::string section = StageSettingsSection(projectPath);
    for (int i = 0; i < kFixtures; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (stage.roles[k])
            settings.setText(section, RolesName(i), FormatFixtureRoles(*stage.roles[k]));
        else
            settings.remove(section, RolesName(i));
        if (const std::optional<StagePosition>& at = stage.positions[k]) {
            const auto scaled = [](float v) {
                // Clamped before scaling, so the number stays within the 0..10000 that
                // ReadStageSettings accepts.
                return std::to_string(
                    std::lround(std::clamp(v, 0.0f, 1.0f) * static_cast<float>(kPositionScale)));
            };
            settings.setText(section, PositionName(i), scaled(at->x) + ' ' + scaled(at->y));
        } else {
            settings.remove(section, PositionName(i));
        }
    }
}

}  // namespace tarvolin
