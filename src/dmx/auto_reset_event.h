// A wake-up that lets exactly one waiter through per set(); sets that arrive while nobody waits
// collapse into one, like the platform's auto-reset events.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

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

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

}  // namespace tarvolin
