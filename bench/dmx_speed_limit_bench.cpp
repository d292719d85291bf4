// The speed limit on all 512 channels, as the cycle runs it once per cycle.
#include <benchmark/benchmark.h>

#include "dmx/speed_limit.h"

namespace tarvolin {
namespace {

void BM_ApplySpeedLimit512(benchmark::State& state) {
    SpeedTables tables;
    ApplySpeedSettings(tables, 4, 3, "10,11,512");
    DmxUniverse prev{};
    DmxUniverse target{};
    // Since 37 is odd, the products modulo 256 take each byte value exactly twice over the 512
    // channels: channel 7 gets 259 - 256 = 3.
    for (int i = 0; i < kDmxChannels; ++i)
        target[i] = static_cast<std::uint8_t>(i * 37);
    bool up = true;
    for (auto _ : state) {
        // Alternating the pattern with zeros requests rises and falls in turn; channel 1 swings
        // between 37 and 0, while channels 0 and 256 stay at 0.
        DmxUniverse work = up ? target : DmxUniverse{};
        ApplySpeedLimit(tables, work, prev);
        benchmark::DoNotOptimize(work);
        up = !up;
    }
}
BENCHMARK(BM_ApplySpeedLimit512);

void BM_ApplySpeedLimitInactive(benchmark::State& state) {
    SpeedTables tables;
    DmxUniverse prev{};
    DmxUniverse work{};
    for (auto _ : state) {
        ApplySpeedLimit(tables, work, prev);
        benchmark::DoNotOptimize(work);
    }
}
BENCHMARK(BM_ApplySpeedLimitInactive);

}  // namespace
}  // namespace tarvolin
