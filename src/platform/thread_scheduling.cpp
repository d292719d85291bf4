/*
 * Gets a thread real-time scheduling in two steps, its own SCHED_FIFO attempt and then a request
 * to a grant service, and records the outcome or the reasons for failure. A RealtimeRequest
 * spreads these over two threads: the raised thread stores its attempt and sets a flag, and the
 * starting thread waits for that flag before it reads the result and asks the grant.
 */
#include "platform/thread_scheduling.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvolin {

std::string ThreadScheduling::text() const {
    switch (kind) {
        case Kind::RealTime:
            return "real-time (priority " + std::to_string(priority) + ")";
        case Kind::RealtimeKit:
            return "real-time (priority " + std::to_string(priority) + ", RealtimeKit)";
        case Kind::Normal:
            break;
    }
    return "normal (no real-time: " + (reason.empty() ? std::string("not asked") : reason) + ")";
}

void RequestOwnRealtime(int priority, ThreadScheduling& result) {
    rlimit limit{};
    int wanted = priority;
    // With a limit of 5, a wish for 11 becomes 5 instead of being refused outright. A limit of 0
    // leaves the wish unchanged, since a privileged thread may still succeed.
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur > 0 && static_cast<rlim_t>(wanted) > limit.rlim_cur)
        wanted = static_cast<int>(limit.rlim_cur);  // what the limits rule allows
    sched_param param{};
    param.sched_priority = std::max(wanted, sched_get_priority_min(SCHED_FIFO));
    const int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (rc == 0) {
        result.kind = ThreadScheduling::Kind::RealTime;
        result.priority = param.sched_priority;
        result.reason.clear();
        return;
    }
    result.kind = ThreadScheduling::Kind::Normal;
    result.priority = 0;
    // pthread_setschedparam returns its error code and does not set errno, so rc is what gets
    // tested and put into words.
    if (rc == EPERM) {
        const bool noLimit = getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur == 0;
        result.reason = noLimit ? "RLIMIT_RTPRIO is 0 for this user" : "not permitted";
    } else {
        result.reason = std::strerror(rc);
    }
}

void AskRealtimeGrant(RealtimeGrant* grant, pid_t tid, int priority, ThreadScheduling& result) {
    if (result.realTime() || !grant)
        return;
    int granted = 0;
    std::string why;
    if (grant->makeThreadRealtime(tid, priority, granted, why)) {
        result.kind = ThreadScheduling::Kind::RealtimeKit;
        result.priority = granted;
        result.reason.clear();
    } else {
        // The kind stays Normal, and both reasons are kept, joined by "; ".
        result.reason += "; " + why;
    }
}

void RealtimeRequest::tryOwn(int priority) {
    priority_ = priority;
    tid_ = gettid();
    RequestOwnRealtime(priority, own_);
    // Must come after the writes above: this release store pairs with the acquire in finish(),
    // which then sees the priority, thread id and result complete.
    attempted_.store(true, std::memory_order_release);
    attempted_.notify_all();
}

ThreadScheduling RealtimeRequest::finish(RealtimeGrant* grant) {
    // Returns at once if the attempt is already made, but blocks for as long as the thread has not
    // reached tryOwn().
    attempted_.wait(false, std::memory_order_acquire);
    ThreadScheduling result = own_;
    AskRealtimeGrant(grant, tid_, priority_, result);
    return result;
}

}  // namespace tarvolin
