// How the cycle's thread is scheduled, and the services that can raise it to real time for a
// user who is not root: the RLIMIT_RTPRIO a limits rule grants the audio group, or RealtimeKit,
// which sound servers ask over D-Bus.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarvolin {

// The real-time priority the cycle asks for (the sound server's own threads run at about 5..20).
inline constexpr int kCycleRealtimePriority = 11;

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

}  // namespace tarvolin
