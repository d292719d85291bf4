// A wake-up that lets exactly one waiter through per set(); sets that arrive while nobody waits
// collapse into one, like the platform's auto-reset events. The real-time cycle sets it for a
// thread of normal priority, so set() takes no lock at all: one atomic exchange, and a futex
// wake only when the waiter sleeps.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/futex_word.h"

namespace tarvolin {

class AutoResetEvent {
public:
    // Any thread; never blocks.
    void set() {
        if (state_.value.exchange(kSet, std::memory_order_acq_rel) == kSleeping)
            state_.wake(1);
    }
    // Blocks until set, then consumes the signal. One waiting thread.
    void wait() { consume(FutexWord::Deadline{}); }
    // As wait(), giving up after `limit`; true when it was set.
    bool waitFor(std::chrono::milliseconds limit) { return consume(FutexWord::after(limit)); }

private:
    enum : std::uint32_t { kClear, kSet, kSleeping };

    bool consume(FutexWord::Deadline deadline) {
        for (;;) {
            std::uint32_t state = state_.value.load(std::memory_order_acquire);
            if (state == kSet) {
                if (state_.value.compare_exchange_weak(state, kClear, std::memory_order_acquire))
                    return true;
                continue;
            }
            if (state == kClear &&
                !state_.value.compare_exchange_weak(state, kSleeping, std::memory_order_acquire))
                continue;
            if (!state_.wait(kSleeping, deadline)) {
                // A set() that came with the time-out still counts.
                std::uint32_t sleeping = kSleeping;
                if (state_.value.compare_exchange_strong(sleeping, kClear,
                                                         std::memory_order_acquire))
                    return false;
            }
        }
    }

    FutexWord state_;
};

}  // namespace tarvolin
