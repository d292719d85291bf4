// A sound server of the test's own, with null sinks at the capture format, that the test can kill
// and start again without disturbing the shared one; and a player that keeps a tone going into
// one of its sinks across such restarts.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin {

class PrivateSoundServer {
public:
    // Starts the server with one null sink (22 050 Hz mono) per name and points this process'
    // clients at it until it is destroyed; then they find the shared server again (later tests
    // of the same program use it). ok() tells whether it answered.
    explicit PrivateSoundServer(std::vector<std::string> sinks);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool ok() const { return pid_ > 0; }
    // Kills the server at once (no clean shut-down), as a crash would.
    void kill();
    // Starts it again on the same socket; true when it answers.
    bool start();

private:
    // The clients' environment before this server took it over.
    struct Kept {
        const char* name;
        std::optional<std::string> value;
    };

    std::string dir_;
    std::vector<std::string> sinks_;
    std::vector<Kept> kept_;
    pid_t pid_ = -1;
};

// Plays a sine into `sink` from its own thread until destroyed; when the server goes away it
// connects again as soon as the server is back.
class TonePlayer {
public:
    TonePlayer(std::string sink, double hz, double amplitude);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

private:
    void run();

    std::string sink_;
    double hz_;
    double amplitude_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tarvolin
