// Test helper for inputs that could block a reader forever: a named pipe in a scratch folder and a
// way to run a read on it that gives up after a while. A reader stuck on the pipe (in open() or in
// read()) is released by opening and closing its write end, so a hang fails the test instead of
// stopping the whole run.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace tarvolin::testing {

class FifoGuard {
public:
    explicit FifoGuard(std::string path) : path_(std::move(path)) { ::mkfifo(path_.c_str(), 0600); }
    ~FifoGuard() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

    // Runs `read` on another thread; true when it returned within `limit`. When it did not, the
    // pipe's writer comes and goes until it does, and the result is false.
    template <typename Read>
    bool finishesWithin(std::chrono::milliseconds limit, Read read) {
        std::future<void> done = std::async(std::launch::async, std::move(read));
        if (done.wait_for(limit) == std::future_status::ready)
            return true;
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        return false;
    }

private:
    std::string path_;
};

}  // namespace tarvolin::testing
