// A name service that answers only when the test lets it, and remembers the threads it was asked
// on: a lookup held this way shows what waits for it, and where it ran.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin::testing {

struct HeldNames {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::vector<std::thread::id> askedOn;

    std::string resolve(const std::string&, std::uint32_t&) {
        std::unique_lock lock(mutex);
        askedOn.push_back(std::this_thread::get_id());
        released.wait(lock, [this] { return open; });
        return "Name or service not known";
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
};

}  // namespace tarvolin::testing
