// Every time the engine reads comes from an EngineClock, so a whole show can run on a manual clock
// in simulated time with the same results as live.
#pragma once

#include <cstdint>

namespace tarvolin {

// Local calendar time as the engine needs it (time-of-day rules, log stamps).
struct LocalTime {
    int year = 2000;  // e.g. 2026
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int weekday = 6;  // 0 = Sunday .. 6 = Saturday
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..59
    int millisecond = 0;
};

class EngineClock {
public:
    virtual ~EngineClock() = default;
    // High-resolution counter and its ticks per second. Any thread.
    virtual std::int64_t counter() = 0;
    virtual std::int64_t counterFrequency() = 0;
    // Milliseconds since an arbitrary start, wrapping like a 32-bit tick. Any thread.
    virtual std::uint32_t tickMs() = 0;
    // The local time of day. Any thread.
    virtual LocalTime localTime() = 0;
    // Waits `ms` milliseconds (a manual clock just advances). Calling thread only.
    virtual void sleepMs(int ms) = 0;

    double counterToMs(std::int64_t ticks) {
        return static_cast<double>(ticks) * 1000.0 / static_cast<double>(counterFrequency());
    }
    // A span of `ns` nanoseconds in counter ticks, truncated towards zero. Any thread.
    std::int64_t nsToCounter(std::int64_t ns) {
        return static_cast<std::int64_t>(static_cast<double>(ns) *
                                         static_cast<double>(counterFrequency()) / 1e9);
    }
    // The counter in whole microseconds, exact for frequencies that are a multiple of 1 MHz (the
    // traces of device calls are stamped with it). Any thread.
    std::int64_t counterMicroseconds() {
        const std::int64_t ticks = counter();
        const std::int64_t freq = counterFrequency();
        if (freq % 1'000'000 == 0)
            return ticks / (freq / 1'000'000);
        return static_cast<std::int64_t>(static_cast<double>(ticks) * 1e6 /
                                         static_cast<double>(freq));
    }
};

// The machine's clocks: CLOCK_MONOTONIC for counter and tick, the system's local time zone.
EngineClock& realClock();

}  // namespace tarvolin
