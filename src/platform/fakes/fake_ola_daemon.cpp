/*
 * Collects the frames sent over its connections, under one mutex and one condition variable that
 * the daemon and its connections share. A connection remembers the generation_ it connected in,
 * and its sends succeed only while the daemon runs in that same generation. New frames, connect
 * attempts and held sends wake changed_, on which the waitFor methods sleep.
 */
#include "platform/fakes/fake_ola_daemon.h"

namespace tarvolin {

class FakeOlaDaemon::Connection final : public OlaConnection {
public:
    explicit Connection(FakeOlaDaemon& daemon) : daemon_(daemon) {}

    std::string connect() override {
        std::lock_guard lock(daemon_.mutex_);
        // Counted and announced before the running check, so waitForConnectAttempts sees refused
        // attempts too.
        ++daemon_.attempts_;
        daemon_.changed_.notify_all();
        if (!daemon_.running_) {
            generation_ = -1;
            return "OLA is not running (the test's daemon is stopped)";
        }
        ++daemon_.connections_;
        generation_ = daemon_.generation_;
        return "";
    }

    bool send(unsigned universe, const std::uint8_t* channels, int count) override {
        std::unique_lock lock(daemon_.mutex_);
        if (daemon_.held_) {
            ++daemon_.heldSends_;
            daemon_.changed_.notify_all();
            // The wait gives up the mutex, so the test can go on meanwhile. The connection is
            // checked after it, so a stop during the hold makes this send fail.
            daemon_.changed_.wait(lock, [&] { return !daemon_.held_; });
            --daemon_.heldSends_;
        }
        if (generation_ < 0 || !daemon_.running_ || generation_ != daemon_.generation_) {
            generation_ = -1;
            return false;
        }
        daemon_.frames_.push_back(Frame{universe, {channels, channels + count}});
        daemon_.changed_.notify_all();
        return true;
    }

    void close() override {
        std::lock_guard lock(daemon_.mutex_);
        generation_ = -1;
    }

private:
    FakeOlaDaemon& daemon_;
    int generation_ = -1;
};

OlaConnector FakeOlaDaemon::connector() {
    return
        [this]() -> std::unique_ptr<OlaConnection> { return std::make_unique<Connection>(*this); };
}

void FakeOlaDaemon::start() {
    std::lock_guard lock(mutex_);
    // A second start without a stop keeps the number, and with it the open connections. After a
    // stop and a start, 0 becomes 1 and a connection from before fails its next send.
    if (!running_) {
        running_ = true;
        ++generation_;
    }
    changed_.notify_all();
}

// A held send stays held; it returns false once holdSends(false) lets it go.
void FakeOlaDaemon::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    changed_.notify_all();
}

void FakeOlaDaemon::holdSends(bool hold) {
    std::lock_guard lock(mutex_);
    held_ = hold;
    changed_.notify_all();
}

std::vector<FakeOlaDaemon::Frame> FakeOlaDaemon::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

int FakeOlaDaemon::connectAttempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

int FakeOlaDaemon::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

bool FakeOlaDaemon::waitForFrames(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return frames_.size() >= n; });
}

bool FakeOlaDaemon::waitForConnectAttempts(int n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return attempts_ >= n; });
}

bool FakeOlaDaemon::waitForHeldSend(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return heldSends_ > 0; });
}

}  // namespace tarvolin
