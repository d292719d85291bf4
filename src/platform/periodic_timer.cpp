#include "platform/periodic_timer.h"

#include <sched.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarvolin {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

timespec toTimespec(std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

// The longest stop() waits for a sleeping timer thread before it notices the stop request.
constexpr std::int64_t kMaxSleepSliceNs = 50'000'000;

}  // namespace

std::int64_t PeriodicTimer::monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

PeriodicTimer::~PeriodicTimer() {
    stop();
}

bool PeriodicTimer::setPeriod(int periodMs) {
    if (periodMs <= 0)
        return false;
    periodNs_.store(static_cast<std::int64_t>(periodMs) * 1'000'000, std::memory_order_relaxed);
    return true;
}

bool PeriodicTimer::startSteered(int periodMs, std::function<std::int64_t(std::int64_t)> tick) {
    stop();
    if (periodMs <= 0 || !tick)
        return false;
    tick_ = std::move(tick);
    periodNs_.store(static_cast<std::int64_t>(periodMs) * 1'000'000, std::memory_order_relaxed);
    stopRequested_.store(false, std::memory_order_release);
    realTime_.store(false, std::memory_order_release);
    realtime_.reset();
    decided_.store(false, std::memory_order_release);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    const int rc = pthread_create(&thread_, &attr, &PeriodicTimer::threadMain, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    joinable_ = true;
    // The thread tries on its own first; only then is another thread's help asked for, from
    // here, so that the timer thread itself never waits for a reply.
    const ThreadScheduling result = realtime_.finish(grant_);
    if (result.realTime())
        realTime_.store(true, std::memory_order_release);
    {
        std::lock_guard lock(schedulingMutex_);
        scheduling_ = result;
    }
    decided_.store(true, std::memory_order_release);
    decided_.notify_one();
    id_.store(nextId_++, std::memory_order_release);
    if (nextId_ == 0)
        nextId_ = 1;
    running_.store(true, std::memory_order_release);
    return true;
}

void PeriodicTimer::stop() {
    if (!joinable_)
        return;
    stopRequested_.store(true, std::memory_order_release);
    pthread_join(thread_, nullptr);
    joinable_ = false;
    running_.store(false, std::memory_order_release);
    id_.store(0, std::memory_order_release);
}

// Touches the stack the callback will use, so that a deeper call than usual does not take a page
// fault in the middle of a cycle. The cheap part of what mlockall would do, without locking all
// of the program's memory (which the usual RLIMIT_MEMLOCK does not allow anyway).
[[gnu::noinline]] void PeriodicTimer::prefaultStack() {
    volatile char stack[kPrefaultedStackBytes];
    for (std::size_t i = 0; i < sizeof stack; i += 4096)
        stack[i] = 0;
}

void* PeriodicTimer::threadMain(void* self) {
    static_cast<PeriodicTimer*>(self)->loop();
    return nullptr;
}

void PeriodicTimer::loop() {
    pthread_setname_np(pthread_self(), threadName_);
    // Real-time scheduling needs a right most desktops grant only through RealtimeKit or a
    // limits rule; without it the cycle still runs, only with more jitter, so a refusal is not an
    // error.
    realtime_.tryOwn(kCycleRealtimePriority);
    // The schedule starts once the scheduling is settled: a grant may take a while (RealtimeKit
    // asks polkit), and cycles meanwhile would run at normal priority, late under load.
    decided_.wait(false, std::memory_order_acquire);
    prefaultStack();

    // Without real-time scheduling the kernel may defer a wake-up by the thread's timer slack
    // (50 us by default) to batch it with others; the cycle wants its deadline.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    std::int64_t deadline = monotonicNs() + periodNs_.load(std::memory_order_relaxed);
    while (!stopRequested_.load(std::memory_order_acquire)) {
        // Sleep in slices so that stop() never waits for a whole long period.
        std::int64_t now = monotonicNs();
        while (now < deadline && !stopRequested_.load(std::memory_order_acquire)) {
            const std::int64_t wake =
                deadline - now > kMaxSleepSliceNs ? now + kMaxSleepSliceNs : deadline;
            const timespec ts = toTimespec(wake);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            now = monotonicNs();
        }
        if (stopRequested_.load(std::memory_order_acquire))
            break;
        const std::int64_t shift = tick_(deadline);
        const std::int64_t period = periodNs_.load(std::memory_order_relaxed);
        deadline += period + std::clamp(shift, -period / 4, period / 4);
        // After a stall longer than a period, start a fresh schedule instead of firing a burst
        // of late callbacks back to back.
        if (monotonicNs() > deadline + period)
            deadline = monotonicNs() + period;
    }
}

}  // namespace tarvolin
