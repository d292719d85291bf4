// Building and sending one network DMX packet of 512 channels per output and cycle, to a
// receiver on the loopback interface and to a host that does not answer.
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace tarvolin
