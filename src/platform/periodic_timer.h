// A periodic callback on its own thread, woken at absolute deadlines of CLOCK_MONOTONIC so that
// the period does not drift with the callback's own duration. The thread asks for real-time
// scheduling itself (root, or within RLIMIT_RTPRIO), else through a RealtimeGrant such as
// RealtimeKit, and keeps normal priority where neither allows it, saying why.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/thread_scheduling.h"

namespace tarvolin {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts calling `tick` every `periodMs` (first call one period from now) with the
    // CLOCK_MONOTONIC time in ns at which that call was due. Replaces a timer that is running.
    // Returns false when no thread could be created. Control thread only.
    bool start(int periodMs, std::function<void(std::int64_t dueNs)> tick) {
        if (!tick)
            return false;
        return startSteered(periodMs, [tick = std::move(tick)](std::int64_t dueNs) {
            tick(dueNs);
            return std::int64_t{0};
        });
    }
    // The same, the callback returning how far to move the next deadline (ns, positive: later)
    // beyond one period from this one; at most a quarter period either way is taken. The timer
    // thread applies it itself: nothing is locked or allocated for it.
    bool startSteered(int periodMs, std::function<std::int64_t(std::int64_t dueNs)> tick);
    bool start(int periodMs, std::function<void()> tick) {
        if (!tick)
            return false;
        return start(periodMs, [tick = std::move(tick)](std::int64_t) { tick(); });
    }
    // CLOCK_MONOTONIC in ns, the time base of the deadlines. Any thread.
    static std::int64_t monotonicNs();
    // Stops the timer and waits for a running callback to return. Not from the callback itself.
    void stop();
    // A new period for the running timer, from the deadline after the next one on; never waits
    // for the timer thread, so it may be called while a callback runs or waits. False for a
    // period of 0 or less. Any thread.
    bool setPeriod(int periodMs);

    bool running() const { return running_.load(std::memory_order_acquire); }
    // The thread's name as ps, top and debuggers show it (at most 15 characters). Before start().
    void setThreadName(const char* name) { threadName_ = name; }
    // Asked for real time when the thread cannot raise itself; null: nobody. Before start().
    void setRealtimeGrant(RealtimeGrant* grant) { grant_ = grant; }
    // Whether the timer thread got real-time scheduling.
    bool realTime() const { return realTime_.load(std::memory_order_acquire); }
    // How the timer thread is scheduled, and why not in real time. Any thread.
    ThreadScheduling scheduling() const {
        std::lock_guard lock(schedulingMutex_);
        return scheduling_;
    }
    // A small id of the current timer (0 while stopped); changes with every start.
    std::uint32_t id() const { return id_.load(std::memory_order_acquire); }

private:
    static constexpr std::size_t kPrefaultedStackBytes = 128 * 1024;
    static void* threadMain(void* self);
    void loop();
    static void prefaultStack();

    std::function<std::int64_t(std::int64_t)> tick_;
    std::atomic<std::int64_t> periodNs_{0};
    pthread_t thread_{};
    bool joinable_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> realTime_{false};
    RealtimeGrant* grant_ = nullptr;
    const char* threadName_ = "timer";
    mutable std::mutex schedulingMutex_;  // guards scheduling_; never taken by the timer thread
    ThreadScheduling scheduling_;
    // The thread's own attempt, then the grant's answer, before the thread starts ticking.
    RealtimeRequest realtime_;
    std::atomic<bool> decided_{false};  // the grant answered; the schedule may start
    std::atomic<std::uint32_t> id_{0};
    std::uint32_t nextId_ = 1;
};

}  // namespace tarvolin
