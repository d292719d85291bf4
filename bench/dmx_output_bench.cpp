// The USB senders on virtual interfaces with the machine's clock: how long the calls of one frame
// take (well under the 30 ms period), how soon OUT 2 follows OUT 1, what borrowing the output's
// device costs a frame, and how regular the cycle stays while OUT 1 is unplugged and opening it
// again hangs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "dmx/auto_reset_event.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/engine.h"
#include "engine/show.h"
#include "platform/clock.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "support/cycle_intervals.h"
#include "support/scratch_folder.h"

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

// What one frame pays for borrowing its output's device and giving it back, with nobody waiting
// to change the device. With `busy` other threads wait on atomics of their own, as the program's
// other waiting threads do: one whose atomic shares the standard library's wait table entry with
// the slot's makes every notify a system call.
void BM_SlotBorrowPerFrame(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    OutputDeviceSlot slot;
    // Consecutive ints cover every entry of the library's table of waiters.
    std::array<std::atomic<int>, 16> others{};
    std::vector<std::thread> waiters;
    if (busy) {
        for (auto& other : others)
            waiters.emplace_back([&other] { other.wait(0); });
        // Let them fall asleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (auto _ : state) {
        OutputDeviceSlot::Borrow borrow(slot);
        benchmark::DoNotOptimize(borrow);
    }
    for (auto& other : others) {
        other.store(1);
        other.notify_all();
    }
    for (auto& t : waiters)
        t.join();
}
BENCHMARK(BM_SlotBorrowPerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// What the cycle pays to wake OUT 2's thread once per frame: with nobody waiting (the thread is
// still sending the last frame), and with the thread asleep in the event, woken and back asleep
// before the next set.
void BM_WakeOut2PerFrame(benchmark::State& state) {
    const bool sleeping = state.range(0) != 0;
    AutoResetEvent wake;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> woken{0};
    std::thread waiter;
    if (sleeping) {
        waiter = std::thread([&] {
            while (!stop.load()) {
                wake.wait();
                woken.fetch_add(1);
            }
        });
    }
    std::uint64_t sets = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wake.set();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (sleeping) {
            // The thread takes the wake-up and sleeps again, as it does between two frames.
            ++sets;
            while (woken.load() < sets)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
    stop.store(true);
    wake.set();
    if (waiter.joinable())
        waiter.join();
}
BENCHMARK(BM_WakeOut2PerFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kNanosecond);

// The show's own cycle on its periodic timer (20 ms, the 256-slot mode) sending to a virtual
// OUT 1: one second plugged in, two seconds pulled out while every open of the interface hangs
// for 100 ms, then back. The frames are stamped as the cycle hands them to the USB stage;
// reported: the worst, best and mean interval, the jitter, and whether the timer got real-time
// scheduling.
class StampingUsbStage final : public CycleStages {
public:
    explicit StampingUsbStage(Show& show) : show_(show) {}
    int usbOutputEnabled() override { return show_.stages().usbOutputEnabled(); }
    void sendFrame(int outputMode, const DmxUniverse& frame) override {
        stamps.sendFrame(outputMode, frame);
        show_.stages().sendFrame(outputMode, frame);
    }
    std::int32_t lastError() override { return show_.stages().lastError(); }
    void resetLastError() override { show_.stages().resetLastError(); }
    bench::StampingOutput stamps;

private:
    Show& show_;
};

void BM_CycleIntervalsWhileOut1ReconnectionHangs(benchmark::State& state) {
    const bench::ScratchFolder scratch("tarvolin-usb-recovery-bench");
    if (!scratch.madeFor(state))
        return;
    std::vector<double> intervals;
    bool realTime = false;
    for (auto _ : state) {
        VirtualFtdiBus bus(realClock(), 1);
        bus.unit(0).setRecording(false);
        ShowDevices devices;
        devices.ftdi = &bus;
        Show show(realClock(), scratch.path(), devices);
        show.enableOutput(show.openOutputs());
        StampingUsbStage stage(show);
        show.useStages(stage);
        show.engine().SetOutputMode(kOutputMode256);
        show.engine().StartEngine();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        bus.unit(0).holdCalls("open", 100);
        bus.unit(0).unplug();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        bus.unit(0).replug();
        bus.unit(0).holdCalls("");
        bus.unit(0).releaseHeldCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        show.engine().stop();
        realTime = show.engine().realTime();
        bench::appendIntervalsMs(stage.stamps.stamps, stage.stamps.count.load(), intervals);
        state.counters["reconnected"] = show.usb()->opened.load() ? 1 : 0;
    }
    bench::reportIntervals(state, intervals, "cycles", true);
    state.counters["real_time"] = realTime ? 1 : 0;
}
BENCHMARK(BM_CycleIntervalsWhileOut1ReconnectionHangs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarvolin
