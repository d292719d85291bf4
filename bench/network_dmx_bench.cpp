// Building and sending one network DMX packet of 512 channels per output and cycle, to a
// receiver on the loopback interface and to a host that does not answer; and what the cycle pays
// once when a new output set takes over the streams of the one it replaces.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "dmx/network_output.h"
#include "dmx/network_packets.h"

namespace tarvolin {
namespace {

DmxUniverse sampleFrame() {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i);
    return f;
}

void BM_BuildArtDmx(benchmark::State& state) {
    ArtDmxPacket packet;
    const DmxUniverse f = sampleFrame();
    std::uint8_t sequence = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildArtDmx(packet, {}, ++sequence, f.data(), 512));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildArtDmx);

void BM_BuildSacn(benchmark::State& state) {
    SacnPacket packet;
    const DmxUniverse f = sampleFrame();
    SacnSource source;
    std::uint8_t sequence = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            BuildSacnData(packet, source, 1, ++sequence, false, f.data(), 512));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildSacn);

// Build and send through a real socket; the discard port on loopback has no listener, so this
// also shows that a receiver that is not there costs no waiting.
void sendLoop(benchmark::State& state, NetworkProtocol protocol, const char* target) {
    NetworkOutputs outputs;
    NetworkOutputConfig config;
    NetworkOutputConfig::Parse(protocol, target, config);
    config.port = static_cast<std::uint16_t>(state.range(0));
    outputs.add(config, [](const std::string&) {});
    const DmxUniverse f = sampleFrame();
    for (auto _ : state)
        outputs.send(f);
}

void BM_SendArtNetLoopback(benchmark::State& state) {
    sendLoop(state, NetworkProtocol::ArtNet, "127.0.0.1");
}
BENCHMARK(BM_SendArtNetLoopback)->Arg(9);

void BM_SendSacnLoopback(benchmark::State& state) {
    sendLoop(state, NetworkProtocol::Sacn, "127.0.0.1:1");
}
BENCHMARK(BM_SendSacnLoopback)->Arg(9);

// The cycle's hand-over to a new set of `range(0)` outputs replacing one of as many (each with a
// host name of its own, the last ones matching): every new output looks for its stream among the
// old ones.
void BM_ContinueStreamsAtHandOver(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto makeSet = [n](int firstUniverse) {
        auto set = std::make_unique<NetworkOutputs>();
        // The names are never looked up: only the comparison is measured.
        set->deferLookups();
        for (int i = 0; i < n; ++i) {
            NetworkOutputConfig config;
            NetworkOutputConfig::Parse(
                NetworkProtocol::Sacn,
                "receiver-" + std::to_string(i) + ".stage.lan/" + std::to_string(firstUniverse + i),
                config);
            set->add(config, nullptr);
        }
        return set;
    };
    const auto previous = makeSet(1);
    const auto next = makeSet(n / 2 + 1);
    for (auto _ : state) {
        next->continueStreamsOf(*previous);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ContinueStreamsAtHandOver)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolin
