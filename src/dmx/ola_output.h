// An output to a universe of the local OLA daemon, which drives whatever DMX devices its user
// patched there. The cycle leaves each frame in a mailbox and never waits; the output's own
// thread hands the newest one to the daemon, and while the daemon is not running (not started
// yet, restarted, stopped) it keeps connecting again in the background, saying so once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dmx/auto_reset_event.h"
#include "dmx/frame_mailbox.h"
#include "dmx/network_output.h"
#include "platform/ola_connection.h"

namespace tarvolin {

class OlaOutput {
public:
    using Log = std::function<void(const std::string&)>;
    enum class Link { Connecting, Sending, NotRunning };

    // `log` is called from the output's thread, at most once per outage and once when it ends.
    OlaOutput(NetworkOutputConfig config, std::unique_ptr<OlaConnection> connection, Log log,
              std::chrono::milliseconds retry = std::chrono::seconds(1));
    ~OlaOutput();
    OlaOutput(const OlaOutput&) = delete;
    OlaOutput& operator=(const OlaOutput&) = delete;

    // Setup thread: starts the output's thread, which connects at once.
    void start();
    // Cycle thread: leaves the frame for the output's thread; never waits, never allocates.
    void send(const DmxUniverse& frame);
    // Setup thread: ends the output's thread and closes the connection. The frames left in the
    // mailbox are not sent.
    void stop();

    // Any thread.
    const NetworkOutputConfig& config() const { return config_; }
    Link link() const { return link_.load(std::memory_order_acquire); }
    std::uint64_t framesSent() const { return framesSent_.load(std::memory_order_relaxed); }
    // Why the daemon cannot be reached now; "" while sending. Not the cycle thread's.
    std::string problem() const;

private:
    void run();
    bool connect(bool& reported);
    bool deliver(const DmxFrameMailbox::Frame& frame);
    void lose(bool& reported);
    void setProblem(const std::string& text);

    NetworkOutputConfig config_;
    std::unique_ptr<OlaConnection> connection_;
    Log log_;
    std::chrono::milliseconds retry_;

    DmxFrameMailbox frames_;
    AutoResetEvent wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<Link> link_{Link::Connecting};
    std::atomic<std::uint64_t> framesSent_{0};
    mutable std::mutex problemMutex_;  // never taken by the cycle
    std::string problem_;
    std::thread thread_;
};

}  // namespace tarvolin
