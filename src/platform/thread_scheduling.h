// How the cycle's thread is scheduled, and the services that can raise it to real time for a
// user who is not root: the RLIMIT_RTPRIO a limits rule grants the audio group, or RealtimeKit,
// which sound servers ask over D-Bus.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

namespace tarvolin {

// The real-time priority the cycle asks for (the sound server's own threads run at about 5..20).
inline constexpr int kCycleRealtimePriority = 11;
// The capture threads' priority: above every thread of normal priority, so that a busy machine
// does not hold back the sound the next cycle analyses, and just below the cycle, which runs
// first when both are due.
inline constexpr int kCaptureRealtimePriority = kCycleRealtimePriority - 1;

struct ThreadScheduling {
    enum class Kind { Normal, RealTime, RealtimeKit };
    Kind kind = Kind::Normal;
    int priority = 0;    // the real-time priority, when real time
    std::string reason;  // why not real time, when normal

    bool realTime() const { return kind != Kind::Normal; }
    // One line for the windows, the statistics log and the summaries, e.g. "real-time (priority
    // 11, RealtimeKit)" or "normal (no real-time: ...)".
    std::string text() const;
};

// Raises a thread of this process to real time from another of its threads. Not from the thread
// being raised if it is the cycle's: the request may wait for a reply.
class RealtimeGrant {
public:
    virtual ~RealtimeGrant() = default;
    // Asks for `priority` (or the most the service allows, if lower) for thread `tid` of this
    // process. True when granted, with the priority given; else false and the reason.
    virtual bool makeThreadRealtime(pid_t tid, int priority, int& granted, std::string& reason) = 0;
};

// Tries SCHED_FIFO at `priority` for the calling thread itself, as root or within the
// RLIMIT_RTPRIO the system grants the user (a lower limit lowers the priority). Fills `result`.
void RequestOwnRealtime(int priority, ThreadScheduling& result);

// When a thread's own attempt (`result`) failed, asks `grant` (null: nobody) for `priority` for
// thread `tid`; its refusal's reason is added to the own attempt's. From another thread than
// `tid`: the grant may wait for a reply.
void AskRealtimeGrant(RealtimeGrant* grant, pid_t tid, int priority, ThreadScheduling& result);

// A started thread's way to real time in two halves, so that the thread never waits for a
// grant's reply: the thread tries by itself (tryOwn) and goes on at once, and the thread that
// started it asks the grant when that failed (finish). One request per started thread.
class RealtimeRequest {
public:
    // Before the thread starts: forgets the previous thread's request.
    void reset() { attempted_.store(false, std::memory_order_release); }
    // On the thread to be raised.
    void tryOwn(int priority);
    // Whether tryOwn has run. Any thread.
    bool attempted() const { return attempted_.load(std::memory_order_acquire); }
    // On the starting thread: waits for tryOwn, then asks `grant` when the own attempt failed.
    // Returns how the thread is scheduled.
    ThreadScheduling finish(RealtimeGrant* grant);
    // The thread's id, once attempted.
    pid_t thread() const { return tid_; }

private:
    std::atomic<bool> attempted_{false};
    int priority_ = 0;
    pid_t tid_ = 0;
    ThreadScheduling own_;
};

}  // namespace tarvolin
