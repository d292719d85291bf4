// The USB senders on virtual interfaces with the machine's clock: how long the calls of one frame
// take (well under the 30 ms period), and how soon OUT 2 follows OUT 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "dmx/usb_dmx_interface.h"
#include "platform/clock.h"
#include "platform/fakes/virtual_ftdi_device.h"

namespace tarvolin {
namespace {

// Sleeps of the configuration sequence are skipped so the set-up does not take seconds.
class NoSleepClock final : public EngineClock {
public:
    std::int64_t counter() override { return realClock().counter(); }
    std::int64_t counterFrequency() override { return realClock().counterFrequency(); }
    std::uint32_t tickMs() override { return realClock().tickMs(); }
    LocalTime localTime() override { return realClock().localTime(); }
    void sleepMs(int) override {}
};

void BM_SendFrame512(benchmark::State& state) {
    NoSleepClock clock;
    VirtualFtdiBus bus(clock, 1);
    bus.unit(0).setRecording(false);
    UsbDmxInterface usb(bus, clock);
    InterfaceList list;
    usb.OpenInterfaces(list);
    DmxUniverse frame{};
    for (int i = 0; i < kDmxChannels; ++i)
        frame[i] = static_cast<std::uint8_t>(i);
    for (auto _ : state) {
        usb.SendFrame512(frame);
        benchmark::ClobberMemory();
    }
    state.counters["period_ms"] = 30;
}
BENCHMARK(BM_SendFrame512)->Unit(benchmark::kMicrosecond);

void BM_SendFrame18(benchmark::State& state) {
    NoSleepClock clock;
    VirtualFtdiBus bus(clock, 1);
    bus.unit(0).setRecording(false);
    UsbDmxInterface usb(bus, clock);
    InterfaceList list;
    usb.OpenInterfaces(list);
    DmxUniverse frame{};
    for (auto _ : state)
        usb.SendFrame18(frame);
}
BENCHMARK(BM_SendFrame18)->Unit(benchmark::kMicrosecond);

// Per frame: from OUT 1's start code to OUT 2's break, in microseconds; the median over 1000
// frames is reported as out2_median_us.
void BM_Out2FollowsOut1(benchmark::State& state) {
    NoSleepClock clock;
    VirtualFtdiBus bus(clock, 2);
    UsbDmxInterface usb(bus, clock);
    usb.out2Enabled = true;
    usb.out2Id = InterfaceId(bus.unit(1).serial());
    InterfaceList list;
    usb.OpenInterfaces(list);
    DmxUniverse frame{};
    std::vector<double> delays;
    for (auto _ : state) {
        delays.clear();
        delays.reserve(1000);
        for (int i = 0; i < 1000; ++i) {
            bus.unit(0).clearCalls();
            bus.unit(1).clearCalls();
            usb.SendFrame512(frame);
            // Wait for OUT 2 to finish its frame before the next one, so each delay is one frame's.
            while (bus.unit(1).count("write") < 2)
                std::this_thread::yield();
            const auto out1 = bus.unit(0).calls();
            const auto out2 = bus.unit(1).calls();
            const auto start = std::find_if(out1.begin(), out1.end(),
                                            [](const auto& c) { return c.name == "write"; });
            if (start == out1.end() || out2.empty())
                continue;
            delays.push_back(static_cast<double>(out2.front().microseconds - start->microseconds));
        }
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        state.counters["out2_median_us"] = delays[delays.size() / 2];
        state.counters["out2_max_us"] = delays.back();
    }
}
BENCHMARK(BM_Out2FollowsOut1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin
