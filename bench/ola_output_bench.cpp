// What an OLA output costs the cycle: leaving a frame for the output's thread, while that thread
// hands frames to a daemon, and while the daemon is away.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "dmx/network_settings.h"
#include "dmx/ola_output.h"

namespace tarvolin {
namespace {

// A daemon that takes every frame and keeps none.
class CountingConnection final : public OlaConnection {
public:
    explicit CountingConnection(bool running) : running_(running) {}
    std::string connect() override { return running_ ? "" : "OLA is not running"; }
    bool send(unsigned, const std::uint8_t* channels, int) override {
        last_.store(channels[0], std::memory_order_relaxed);
        return true;
    }
    void close() override {}

private:
    bool running_;
    std::atomic<int> last_{0};
};

void leaveFrames(benchmark::State& state, bool daemonRunning) {
    NetworkOutputConfig config;
    ParseNetworkOutput("ola 1 1 512", config);
    OlaOutput output(config, std::make_unique<CountingConnection>(daemonRunning), nullptr,
                     std::chrono::milliseconds(100));
    output.start();
    DmxUniverse frame{};
    for (auto _ : state) {
        ++frame[0];
        output.send(frame);
    }
    output.stop();
}

void BM_OlaSendWhileSending(benchmark::State& state) {
    leaveFrames(state, true);
}
BENCHMARK(BM_OlaSendWhileSending);

void BM_OlaSendWhileOladIsAway(benchmark::State& state) {
    leaveFrames(state, false);
}
BENCHMARK(BM_OlaSendWhileOladIsAway);

}  // namespace
}  // namespace tarvolin
