// OLA's daemon in memory, for tests: the connections its connector makes hand their frames to it
// while it runs. Stopping it breaks every open connection as a daemon that ends does, and
// refuses new ones until it starts again. All methods are safe on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/ola_connection.h"

namespace tarvolin {

class FakeOlaDaemon {
public:
    struct Frame {
        unsigned universe = 0;
        std::vector<std::uint8_t> channels;
    };

    // The connector of the outputs under test; the daemon must outlive what it makes.
    OlaConnector connector();

    void start();
    void stop();
    // While held, sends wait inside the daemon (one that stopped reading its socket).
    void holdSends(bool hold);

    std::vector<Frame> frames() const;
    int connectAttempts() const;
    int connections() const;  // attempts that succeeded
    // Waits up to `limit` for the count to reach `n`; true when it did.
    bool waitForFrames(std::size_t n, std::chrono::milliseconds limit) const;
    bool waitForConnectAttempts(int n, std::chrono::milliseconds limit) const;
    // Waits up to `limit` for a send to be held; true when one is.
    bool waitForHeldSend(std::chrono::milliseconds limit) const;

private:
    class Connection;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool running_ = true;
    bool held_ = false;
    int heldSends_ = 0;
    int generation_ = 0;  // one per start: connections of an earlier one are broken
    int attempts_ = 0;
    int connections_ = 0;
    std::vector<Frame> frames_;
};

}  // namespace tarvolin
