#include "platform/futex_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tarvolin {

namespace {

std::uint32_t* address(std::atomic<std::uint32_t>& value) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
    return reinterpret_cast<std::uint32_t*>(&value);
}

}  // namespace

FutexWord::Deadline FutexWord::after(std::chrono::nanoseconds timeout) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Deadline{static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec +
                    timeout.count()};
}

bool FutexWord::wait(std::uint32_t expected, Deadline deadline) {
    timespec at{};
    timespec* limit = nullptr;
    if (deadline.ns >= 0) {
        at.tv_sec = static_cast<time_t>(deadline.ns / 1'000'000'000);
        at.tv_nsec = static_cast<long>(deadline.ns % 1'000'000'000);
        limit = &at;
    }
    // The bitset form takes an absolute time on the monotonic clock, so a caller that loops
    // after an early return keeps its deadline.
    const long result = syscall(SYS_futex, address(value), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
                                expected, limit, nullptr, FUTEX_BITSET_MATCH_ANY);
    return !(result != 0 && errno == ETIMEDOUT);
}

void FutexWord::wake(int count) {
    syscall(SYS_futex, address(value), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, count, nullptr, nullptr, 0);
}

void FutexWord::wakeAll() {
    wake(INT_MAX);
}

bool WakeSequence::wait(std::uint32_t seen, FutexWord::Deadline deadline) {
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    // A notify between the caller's read and the count above moved the counter already: the
    // kernel compares it again before the thread sleeps.
    bool inTime = true;
    if (word_.value.load(std::memory_order_seq_cst) == seen)
        inTime = word_.wait(seen, deadline);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
    return inTime;
}

void WakeSequence::notifyAll() {
    word_.value.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0)
        word_.wakeAll();
}

}  // namespace tarvolin
