// A clock that only moves when told to: for tests and for rendering a show in simulated time.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace tarvolin {

class ManualClock final : public EngineClock {
public:
    static constexpr std::int64_t kFrequency = 1'000'000'000;  // nanoseconds

    // `start` is the local time shown at simulated time zero.
    explicit ManualClock(LocalTime start = {}) : start_(start) {}

    void setNanoseconds(std::int64_t ns) { now_.store(ns, std::memory_order_relaxed); }
    void advanceNanoseconds(std::int64_t ns) { now_.fetch_add(ns, std::memory_order_relaxed); }
    void advanceMs(double ms) { advanceNanoseconds(static_cast<std::int64_t>(ms * 1e6)); }
    std::int64_t nanoseconds() const { return now_.load(std::memory_order_relaxed); }
    void setStartTime(LocalTime start) { start_ = start; }

    std::int64_t counter() override { return nanoseconds(); }
    std::int64_t counterFrequency() override { return kFrequency; }
    std::uint32_t tickMs() override {
        return static_cast<std::uint32_t>(nanoseconds() / 1'000'000);
    }
    LocalTime localTime() override;
    // Sleeping on a manual clock advances it, unless sleeps are frozen (for tests that want to
    // step time themselves).
    void sleepMs(int ms) override {
        sleptMs_.fetch_add(ms > 0 ? ms : 0, std::memory_order_relaxed);
        if (advanceOnSleep_ && ms > 0) advanceNanoseconds(static_cast<std::int64_t>(ms) * 1'000'000);
    }
    void setAdvanceOnSleep(bool on) { advanceOnSleep_ = on; }
    // Total milliseconds requested through sleepMs since construction.
    std::int64_t totalSleptMs() const { return sleptMs_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> now_{0};
    std::atomic<std::int64_t> sleptMs_{0};
    LocalTime start_;
    bool advanceOnSleep_ = false;
};

}  // namespace tarvolin
