/*
 * Works out where fixtures sit in the DMX channels and what that means for captions, scene values,
 * tool tips and axis marks. Addresses in the records count from 1 while the arrays count from 0,
 * so each access subtracts one. A negative first address marks a fixture not yet set, which is
 * when defaults are offered from its neighbour.
 */
#include "scenes/fixture_patch.h"

#include <algorithm>

#include "persistence/clean_name_text.h"

namespace tarvolin {

std::string FixtureCaption(const FixtureRecord& fixture) {
    if (fixture.firstAddress <= 0)
        return fixture.name;
    return fixture.name + " (" + std::to_string(fixture.firstAddress) + ")";
}

bool OfferDefaultsFromPrevious(FixtureRecords& fixtures, int index) {
    FixtureRecord& fixture = fixtures[static_cast<std::size_t>(index)];
    const FixtureRecord& previous = fixtures[static_cast<std::size_t>(PreviousFixture(index))];
    if (fixture.firstAddress >= 0 || previous.firstAddress < 0)
        return false;
    fixture.firstAddress = previous.lastAddress + 1;
    // Equals the new first address plus the previous length less one: after a fixture on 10..15
    // the new one gets 16 and 2 * 15 - 10 + 1 = 21, again six channels.
    fixture.lastAddress = 2 * previous.lastAddress - previous.firstAddress + 1;
    fixture.name = previous.name;
    return true;
}

FixtureStore StoreFixtureSetting(FixtureRecord& fixture, std::int64_t start, std::int64_t count,
                                 std::string_view name) {
    if (start < 1 || start > kDmxChannels)
        return FixtureStore::BadAddress;
    // Typed counts are not checked, but they must not overflow the record.
    count = std::clamp<std::int64_t>(count, -kDmxChannels, 2 * kDmxChannels);
    fixture.firstAddress = static_cast<std::int32_t>(start);
    fixture.lastAddress = static_cast<std::int32_t>(start + count - 1);
    fixture.name = CleanNameText(name, true);
    // The fixture ends on start + count - 1, so start 510 with 3 channels ends on 512 and fits,
    // while 4 channels end on 513 and are reported, though already stored.
    return start + count > kDmxChannels + 1 ? FixtureStore::OutOfRange : FixtureStore::Stored;
}

void ApplyFixtureValues(const FixtureRecords& fixtures, const DmxUniverse& values,
                        SceneData& scene) {
    for (const FixtureRecord& fixture : fixtures) {
        if (!fixture.selected || fixture.firstAddress < 1)
            continue;
        // With the test for addresses below 1, this cap keeps both indexes inside their arrays.
        // For a first address of 10, values[0] goes to scene[9]. Where selected fixtures overlap,
        // the later one in the list wins.
        const int last = std::min(fixture.lastAddress, kDmxChannels);
        for (int channel = fixture.firstAddress; channel <= last; ++channel) {
            scene[static_cast<std::size_t>(channel - 1)] =
                values[static_cast<std::size_t>(channel - fixture.firstAddress)];
        }
    }
}

int LargestSelectedChannelCount(const FixtureRecords& fixtures) {
    // Starting from 0 keeps a fixture with a negative channel count from giving a negative result.
    int largest = 0;
    for (const FixtureRecord& fixture : fixtures) {
        if (fixture.selected)
            largest = std::max(largest, FixtureChannelCount(fixture));
    }
    return largest;
}

int LowestSelectedFixture(const FixtureRecords& fixtures) {
    for (int i = 0; i < kFixtures; ++i) {
        if (fixtures[static_cast<std::size_t>(i)].selected)
            return i;
    }
    return -1;
}

void ApplyLibraryMode(const FixtureMode& mode, int firstAddress, int channelCount,
                      ToolTipTexts& toolTips, AxisChannelSets& axis) {
    // Patched channels beyond the mode's own keep their tool tips and axis marks.
    const int count = std::min<int>(channelCount, static_cast<int>(mode.channels.size()));
    for (int j = 0; j < count; ++j) {
        const int index = firstAddress - 1 + j;
        // At address 511 a mode of four channels writes indexes 510 and 511 and skips the other
        // two.
        if (index < 0 || index >= kDmxChannels)
            continue;
        const FixtureChannel& channel = mode.channels[static_cast<std::size_t>(j)];
        const auto i = static_cast<std::size_t>(index);
        toolTips[i] = channel.name;
        axis.axisX[i] = channel.axis == ChannelAxis::Pan ? 1 : 0;
        axis.axisY[i] = channel.axis == ChannelAxis::Tilt ? 1 : 0;
    }
}

}  // namespace tarvolin
