// The output speed limit: how far each channel may rise or fall from one cycle to the next, with
// channels that are exempt, and the rules of the windows that edit the limits and the output
// channel ranges.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "scenes/scene_data.h"

namespace tarvolin {

// Entries 0..511: the largest change per cycle of channel c at entry c - 1; entry 512: the value
// chosen with the slider. 255 means no limit. The window thread writes the tables while the cycle
// reads them; every entry is read and written whole, and a cycle may see a mix of old and new
// entries for one frame.
class SpeedTables {
public:
    static constexpr int kEntries = kDmxChannels + 1;
    static constexpr int kSliderEntry = kDmxChannels;

    SpeedTables() { Reset(); }
    void Reset();  // every entry 255 (no limit), as at start-up

    std::uint8_t rise(int entry) const { return maxRise_[entry].load(std::memory_order_relaxed); }
    std::uint8_t fall(int entry) const { return maxFall_[entry].load(std::memory_order_relaxed); }
    void setRise(int entry, std::uint8_t v) { maxRise_[entry].store(v, std::memory_order_relaxed); }
    void setFall(int entry, std::uint8_t v) { maxFall_[entry].store(v, std::memory_order_relaxed); }
    // The limiter works while either slider value is below 255.
    bool active() const { return rise(kSliderEntry) < 255 || fall(kSliderEntry) < 255; }

private:
    std::array<std::atomic<std::uint8_t>, kEntries> maxRise_;
    std::array<std::atomic<std::uint8_t>, kEntries> maxFall_;
};

// Limits `work` against `prevOutput` and makes the limited values the new previous output. While
// no limit is active nothing changes, so prevOutput keeps the last limited frame. Cycle thread.
void ApplySpeedLimit(const SpeedTables& tables, DmxUniverse& work, DmxUniverse& prevOutput);

// Slider positions 1..8 stand for 2^p - 1 units per cycle.
constexpr int SpeedSliderValue(int position) {
    return (1 << position) - 1;
}
// The position whose value is `value`; values between steps take the step below (at least 1).
int SpeedSliderPosition(int value);

// The exclusion edit as the speed window fills it on opening: every channel whose entry is 255 in
// the rise table when a rise limit is set, else in the fall table when a fall limit is set, each as
// "%d; "; empty when no limit is set.
std::string ExclusionListText(const SpeedTables& tables);

// "Apply" of the speed window: both tables to their slider values, then every channel 1..512
// named in `exclusions` (tokens separated by any of ",; ", read with automatic base detection)
// back to 255 in both tables. Other tokens are ignored.
void ApplySpeedSettings(SpeedTables& tables, int upPosition, int downPosition,
                        std::string_view exclusions);

// The OK button of the "Output DMX Setting" window: reads both texts with automatic base
// detection and returns the message to show, or empty when first and last may be stored.
std::string CheckOutputRange(std::string_view firstText, std::string_view lastText,
                             std::int32_t& first, std::int32_t& last);

}  // namespace tarvolin
