// A wake-up that lets exactly one waiter through per set(); sets that arrive while nobody waits
// collapse into one, like the platform's auto-reset events. The real-time cycle sets it for a
// thread of normal priority, so the lock they share lends the cycle's priority to its holder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/priority_inheritance_mutex.h"

namespace tarvolin {

class AutoResetEvent {
public:
    // Any thread.
    void set() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        cv_.notify_one();
    }
    // Blocks until set, then consumes the signal. One waiting thread.
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return signalled_; });
        signalled_ = false;
    }
    // As wait(), giving up after `limit`; true when it was set.
    bool waitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, limit, [&] { return signalled_; }))
            return false;
        signalled_ = false;
        return true;
    }

private:
    PriorityInheritanceMutex mutex_;
    std::condition_variable_any cv_;
    bool signalled_ = false;
};

}  // namespace tarvolin
