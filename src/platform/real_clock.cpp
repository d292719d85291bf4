/*
 * Implements the engine's clock on the system clocks: counter() and tickMs() read CLOCK_MONOTONIC,
 * which setting the date does not move, while localTime() reads CLOCK_REALTIME for the wall time.
 */
#include <time.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"

namespace tarvolin {

namespace {

class RealClock final : public EngineClock {
public:
    std::int64_t counter() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    std::int64_t counterFrequency() override { return 1'000'000'000; }
    // Wraps to 0 after 2^32 ms, about 49.7 days, so compare ticks by unsigned difference.
    std::uint32_t tickMs() override { return static_cast<std::uint32_t>(counter() / 1'000'000); }
    LocalTime localTime() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        time_t secs = ts.tv_sec;
        localtime_r(&secs, &tm);
        LocalTime t;
        t.year = tm.tm_year + 1900;
        t.month = tm.tm_mon + 1;
        t.day = tm.tm_mday;
        t.weekday = tm.tm_wday;
        t.hour = tm.tm_hour;
        t.minute = tm.tm_min;
        t.second = tm.tm_sec;
        t.millisecond = static_cast<int>(ts.tv_nsec / 1'000'000);
        return t;
    }
    void sleepMs(int ms) override {
        if (ms <= 0) return;
        timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
        // clock_nanosleep returns the error itself and, when a signal interrupts it, writes the
        // time left into ts, so the loop sleeps only the remainder.
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
        }
    }
};

}  // namespace

EngineClock& realClock() {
    static RealClock clock;
    return clock;
}

}  // namespace tarvolin
