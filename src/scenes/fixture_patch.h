// The rules of the patch: fixture captions, the defaults a fixture takes from the one before it,
// storing an edited fixture, fixture mode's faders (fader i drives channel i of every selected
// fixture), the DIP switch positions of an address, and what a fixture from the library brings
// along (its channel names and its pan/tilt channels).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/tool_tips.h"
#include "scenes/fixture_definition.h"
#include "scenes/fixture_record.h"
#include "scenes/scene_data.h"

namespace tarvolin {

// The button caption: the name alone while the fixture has no address, else "name (first)".
std::string FixtureCaption(const FixtureRecord& fixture);

// Channels of a fixture: last - first + 1 (0 or less for a fixture without channels).
inline int FixtureChannelCount(const FixtureRecord& fixture) {
    return fixture.lastAddress - fixture.firstAddress + 1;
}

// The fixture before `index` (fixture 1 follows fixture 16).
inline int PreviousFixture(int index) {
    return (index + kFixtures - 1) % kFixtures;
}

// A fixture opened for the first time sits directly behind the one before it, with the same
// channel count and name, when that one has an address. False when nothing was offered.
bool OfferDefaultsFromPrevious(FixtureRecords& fixtures, int index);

enum class FixtureStore {
    BadAddress,  // the start lies outside 1..512: nothing was stored
    Stored,
    OutOfRange,  // stored, but the fixture runs past channel 512
};

// The "OK" of the fixture setting: first = start, last = start + count - 1 and the name cleaned
// for the project file. The count is kept as typed; a fixture of no channels drives nothing.
FixtureStore StoreFixtureSetting(FixtureRecord& fixture, std::int64_t start, std::int64_t count,
                                 std::string_view name);

// Fixture mode: every selected fixture gets value j on its channel first + j, up to its last
// channel and channel 512.
void ApplyFixtureValues(const FixtureRecords& fixtures, const DmxUniverse& values,
                        SceneData& scene);

// The largest channel count among the selected fixtures (0 when none is selected).
int LargestSelectedChannelCount(const FixtureRecords& fixtures);

// The lowest-numbered selected fixture, -1 when none is.
int LowestSelectedFixture(const FixtureRecords& fixtures);

// The DIP switch of an address: bit n-1 set for switch n ON; 512 and above show all nine ON,
// negative addresses all OFF.
inline constexpr int kDipSwitches = 9;
inline constexpr int kDipSwitchMax = 511;
inline std::uint16_t DipSwitchPositions(int address) {
    if (address < 0)
        return 0;
    return static_cast<std::uint16_t>(address > kDipSwitchMax ? kDipSwitchMax : address);
}

// What a fixture from the library brings along when it is patched at `firstAddress` with
// `channelCount` channels: the mode's channel names become the tool tips of its channels (up to
// channel 512), and its channels join or leave the pan and tilt sets as the mode marks them, so
// a channel that was the pan of an earlier fixture there is no longer taken for one.
void ApplyLibraryMode(const FixtureMode& mode, int firstAddress, int channelCount,
                      ToolTipTexts& toolTips, AxisChannelSets& axis);

}  // namespace tarvolin
