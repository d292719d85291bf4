// A RealtimeGrant for tests, standing in for RealtimeKit: it records which thread it was to raise,
// at which priority and from which thread it was asked, and grants the priority asked for or
// refuses as RealtimeKit would. It raises nothing.
#pragma once

#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/thread_scheduling.h"

namespace tarvolin {

class RecordingRealtimeGrant final : public RealtimeGrant {
public:
    static constexpr const char* kRefusal = "RealtimeKit refused: not in an active session";

    explicit RecordingRealtimeGrant(bool grants = true) : grants_(grants) {}

    bool makeThreadRealtime(pid_t tid, int priority, int& granted, std::string& reason) override {
        askedFor.store(tid);
        askedFrom.store(gettid());
        askedPriority.store(priority);
        requests.fetch_add(1);
        if (!grants_) {
            reason = kRefusal;
            return false;
        }
        granted = priority;
        return true;
    }

    std::atomic<pid_t> askedFor{0};   // the thread to be raised
    std::atomic<pid_t> askedFrom{0};  // the thread that asked
    std::atomic<int> askedPriority{0};
    std::atomic<int> requests{0};

private:
    bool grants_;
};

}  // namespace tarvolin
