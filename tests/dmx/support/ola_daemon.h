// The OLA daemon as the network tests run it: olad as an unprivileged user with only the plugins
// a test wants, configured in a folder of its own, and a reader that takes a universe's frames
// back from it through OLA's client library, as any OLA program would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin::test {

// Whether olad and the tools to start it in a namespace of its own are installed, and root runs
// the test; "" when they are, else why the test is skipped.
std::string OlaDaemonMissing();

// Runs the current test again, alone, in a network namespace of its own, and `body` there: the
// daemon's plugins and its RPC port stay out of the machine's network. Skips the test when
// OlaDaemonMissing() says why.
void InOwnNetworkNamespace(void (*body)());

class OlaDaemon {
public:
    // `folder` holds its configuration and log; removed with the daemon once it has ended (it
    // saves its port and universe settings as it ends). `where` runs a command where the daemon
    // is to run: "" here, or an nsenter prefix into another network namespace.
    explicit OlaDaemon(std::filesystem::path folder, std::string where = "");
    ~OlaDaemon();
    OlaDaemon(const OlaDaemon&) = delete;
    OlaDaemon& operator=(const OlaDaemon&) = delete;

    // Starts it with `plugin` (its name in "ola-NAME.conf") the one plugin enabled, configured
    // by the lines `settings`; "" once it answers and its plugin has made its device, else what
    // went wrong. A later start keeps the configuration it saved.
    std::string start(const std::string& plugin, const std::string& settings = "");
    // Ends it and waits until it has (and so has written what it saves).
    void stop();
    // Runs an OLA tool against it ("ola_patch -d 1 -p 0 -u 1"); its exit status.
    int tool(const std::string& command) const;
    std::string log() const;

private:
    std::filesystem::path folder_;
    std::string where_;
    long pid_ = 0;
};

class OlaUniverseReader {
public:
    OlaUniverseReader();
    ~OlaUniverseReader();
    OlaUniverseReader(const OlaUniverseReader&) = delete;
    OlaUniverseReader& operator=(const OlaUniverseReader&) = delete;

    // Connects to the daemon of this network namespace, or of the one process `netnsOf` is in,
    // and registers for `universe`; true once the daemon confirmed, so that every frame the
    // universe takes from then on is read.
    bool open(unsigned universe, std::chrono::milliseconds limit, long netnsOf = 0);
    // The frames received so far, each as many channels as the daemon gave.
    std::vector<std::vector<std::uint8_t>> frames() const;
    bool waitForFrames(std::size_t n, std::chrono::milliseconds limit) const;

private:
    struct Client;

    std::unique_ptr<Client> client_;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int registered_ = 0;  // 1 confirmed, -1 refused
    std::vector<std::vector<std::uint8_t>> frames_;
};

}  // namespace tarvolin::test
