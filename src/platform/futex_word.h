// A 32-bit word threads sleep on through the kernel's futex. Waking takes no lock of any thread:
// the kernel looks the sleepers up by the word's address, so the real-time cycle can wake a
// thread of normal priority without ever waiting for it, which a condition variable cannot
// promise (libstdc++'s condition_variable_any takes a plain mutex of its own on notify, and that
// mutex may be held by a preempted waiter). Whoever uses the word keeps its own count or flag of
// sleepers, so that a wake-up nobody waits for costs no system call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tarvolin {

// A moment on the monotonic clock; the default is "no limit".
struct FutexDeadline {
    std::int64_t ns = -1;
};

class FutexWord {
public:
    using Deadline = FutexDeadline;
    // Any thread: the moment `timeout` from now.
    static Deadline after(std::chrono::nanoseconds timeout);

    // Sleeps while the word holds `expected`, until woken or `deadline`. May return early (the
    // word changed before the sleep, a signal): callers look again. False once the deadline has
    // passed.
    bool wait(std::uint32_t expected, Deadline deadline = {});
    // Wakes up to `count` sleepers. Never blocks.
    void wake(int count);
    void wakeAll();

    std::atomic<std::uint32_t> value{0};
};

// A counter that waiters read, then sleep on until it moves: a condition variable without a
// lock of its own. A waiter reads current() while the state it waits for is still false (under
// the lock that guards that state, if any), then calls wait() with what it read; a notifier
// changes the state first, then calls notifyAll(). A notify nobody sleeps for is one atomic add.
class WakeSequence {
public:
    std::uint32_t current() const { return word_.value.load(std::memory_order_seq_cst); }
    // Sleeps until the counter differs from `seen` or `deadline`; false when the deadline passed.
    bool wait(std::uint32_t seen, FutexWord::Deadline deadline = {});
    // Any thread, never blocks.
    void notifyAll();

private:
    FutexWord word_;
    std::atomic<int> sleepers_{0};
};

}  // namespace tarvolin
