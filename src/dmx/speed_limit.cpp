/*
 * Limits how fast channels change between cycles, and converts between the limit tables and the
 * slider positions and texts of the settings windows. Applying the settings fills both tables from
 * the sliders and then lifts the limit for the excluded channels; the limiter reads those tables
 * each cycle, and the exclusion text is rebuilt from them. A separate check validates the channel
 * range typed for an output.
 */
#include "dmx/speed_limit.h"

#include <cstdio>

#include "dmx/c_number.h"

namespace tarvolin {

void SpeedTables::Reset() {
    for (int i = 0; i < kEntries; ++i) {
        setRise(i, 255);
        setFall(i, 255);
    }
}

void ApplySpeedLimit(const SpeedTables& tables, DmxUniverse& work, DmxUniverse& prevOutput) {
    if (!tables.active())
        return;
    for (int c = 0; c < kDmxChannels; ++c) {
        // Signed ints let the difference go below zero. With prev 100, a rise limit of 10 and a
        // target of 200 the channel goes to 110, then 120 on the next cycle. A limited value lies
        // between prev and the target, so the cast cannot wrap.
        const int prev = prevOutput[c];
        const int d = static_cast<int>(work[c]) - prev;
        const int up = tables.rise(c);
        const int down = tables.fall(c);
        if (d > up)
            work[c] = static_cast<std::uint8_t>(prev + up);
        if (d < -down)
            work[c] = static_cast<std::uint8_t>(prev - down);
        prevOutput[c] = work[c];
    }
}

// The values are 1, 3, 7 and so on up to 255, so 10 gives position 3 and 0 still gives 1.
int SpeedSliderPosition(int value) {
    int p = 1;
    while (p < 8 && SpeedSliderValue(p + 1) <= value)
        ++p;
    return p;
}

std::string ExclusionListText(const SpeedTables& tables) {
    std::string text;
    bool useRise = tables.rise(SpeedTables::kSliderEntry) < 255;
    if (!useRise && tables.fall(SpeedTables::kSliderEntry) >= 255)
        return text;
    for (int n = 1; n <= kDmxChannels; ++n) {
        const std::uint8_t v = useRise ? tables.rise(n - 1) : tables.fall(n - 1);
        if (v == 255) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%d; ", n);
            text += buf;
        }
    }
    return text;
}

// Positions must be 1..8, as position 8 already gives 255, the largest value a table entry holds.
void ApplySpeedSettings(SpeedTables& tables, int upPosition, int downPosition,
                        std::string_view exclusions) {
    const auto up = static_cast<std::uint8_t>(SpeedSliderValue(upPosition));
    const auto down = static_cast<std::uint8_t>(SpeedSliderValue(downPosition));
    // This includes the slider entry, which switches the limiter on or off. Exclusions come
    // afterwards and reach entry 511 at most, so they never change it.
    for (int i = 0; i < SpeedTables::kEntries; ++i) {
        tables.setRise(i, up);
        tables.setFall(i, down);
    }
    constexpr std::string_view kSeparators = ",; ";
    std::size_t pos = 0;
    while (pos < exclusions.size()) {
        const std::size_t start = exclusions.find_first_not_of(kSeparators, pos);
        if (start == std::string_view::npos)
            break;
        std::size_t end = exclusions.find_first_of(kSeparators, start);
        if (end == std::string_view::npos)
            end = exclusions.size();
        const std::int64_t n = ParseCNumber(exclusions.substr(start, end - start));
        if (n >= 1 && n <= kDmxChannels) {
            tables.setRise(static_cast<int>(n) - 1, 255);
            tables.setFall(static_cast<int>(n) - 1, 255);
        }
        pos = end;
    }
}

std::string CheckOutputRange(std::string_view firstText, std::string_view lastText,
                             std::int32_t& first, std::int32_t& last) {
    const std::int64_t f = ParseCNumber(firstText);
    const std::int64_t l = ParseCNumber(lastText);
    // The order is checked first, so equal channels are refused too: a range needs at least two.
    if (f >= l)
        return "Fist DMX channel must be less then last";
    if (f < 1 || f > kDmxChannels)
        return "Range for fist DMX channel is from 1 to 512";
    if (l < 1 || l > kDmxChannels)
        return "Range for last DMX channel is from 1 to 512";
    // Stored only after every check, so a refused range leaves both values unchanged.
    first = static_cast<std::int32_t>(f);
    last = static_cast<std::int32_t>(l);
    return {};
}

}  // namespace tarvolin
