// The cycle's timing on the real clock while the window thread stalls: the show's cycle runs on
// its periodic timer for 4 s; for 2 s of it the window thread holds the symptom table inside a
// blocked handler, right after an edit, while DMX frames arrive every 23 ms and a Time Reloader
// hands its project switch over. Reported per run: the worst, best and mean cycle interval, the
// worst deviation from the 20 ms period (jitter) and its 99th percentile, and whether the timer
// got real-time scheduling. The hand-over's own costs follow: publishing an edited table (window
// side) and taking it at the start of a cycle (cycle side).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/show.h"
#include "persistence/reloader_fields.h"
#include "platform/clock.h"
#include "platform/periodic_timer.h"
#include "platform/user_messages.h"
#include "support/cycle_intervals.h"
#include "support/scratch_folder.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/time_reloader_bus_host.h"

namespace tarvolin {
namespace {

using bench::StampingOutput;

class Window final : public MessageHandler {
public:
    explicit Window(Show& show) : show_(show) {}
    int handleMessage(const Message& message) override {
        if (message.kind() == MessageKind::DmxFrame) {
            DmxFrameMailbox::Frame frame;
            show_.takeReceivedFrame(frame);
            return 0;
        }
        return HandleReloadMessage(message, show_.table(), userMessages(),
                                   [this](const std::string& path) {
                                       return show_.loadProject(path, ProjectReadOptions{});
                                   });
    }

private:
    Show& show_;
};

void fillProject(SymptomTableData& table, const std::string& next) {
    ClearSymptomTable(table);
    for (int i = 0; i < 40; ++i) {
        AddSymptom(table, i, i % 2 ? kBassLevelOutput : kSubmaster);
        table.row(i).params[kSetting1] = 100;
        table.row(i).scene[static_cast<std::size_t>(i)] = 255;
    }
    AddSymptom(table, 40, kSubmaster);
    table.row(40).params[kSetting1] = 255;
    table.row(40).targetName = "DMX IN";
    AddSymptom(table, 41, kTimeReloader);
    ReloaderSettings reload;
    reload.seconds = 2;
    reload.incremental = true;
    reload.projectPath = next;
    ApplyReloaderSettings(table.row(41), reload);
    table.row(41).setFromWindow(kW5, 0);
}

void BM_CycleIntervalsWhileTheWindowStalls(benchmark::State& state) {
    const bench::ScratchFolder scratch("tarvolin-stall-bench");
    if (!scratch.madeFor(state))
        return;
    const std::string& folder = scratch.path();
    std::vector<double> intervals;
    bool realTime = false;
    for (auto _ : state) {
        Show show(realClock(), folder, {}, ReloadRoute::Messages);
        StampingOutput output;
        show.useStages(output);
        Window window(show);
        QueuedMessageBus bus(window);
        show.attachBus(&bus);
        const std::string next = folder + "/next.tvl";
        const std::string current = folder + "/current.tvl";
        {
            auto t = show.table().lock();
            fillProject(*t, current);
        }
        show.saveProject(next);
        {
            auto t = show.table().lock();
            fillProject(*t, next);
        }
        show.saveProject(current);
        show.loadProject(current, ProjectReadOptions{});
        show.engine().SetOutputMode(kOutputMode256);
        show.engine().StartEngine();

        std::atomic<bool> stop{false};
        std::thread input([&] {
            DmxUniverse frame{};
            for (int k = 0; !stop.load(); ++k) {
                frame[40] = static_cast<std::uint8_t>(k);
                show.dmxMessages().frameReceived(frame, 512);
                std::this_thread::sleep_for(std::chrono::milliseconds(23));
            }
        });
        const auto serve = [&](int ms) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < end)
                bus.waitAndProcess(5);
        };
        serve(1000);
        {
            auto t = show.table().lock();
            t->row(0).params[kSetting1] = 200;
        }
        {
            auto held = show.table().lock();
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        serve(1000);
        stop.store(true);
        input.join();
        show.engine().stop();
        realTime = show.engine().realTime();
        bench::appendIntervalsMs(output.stamps, output.count.load(), intervals);
    }
    if (intervals.empty())
        return;
    bench::reportIntervals(state, intervals, "cycles", true);
    state.counters["real_time"] = realTime ? 1 : 0;
}
BENCHMARK(BM_CycleIntervalsWhileTheWindowStalls)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The window side: an edit of a full table handed to the cycle (the copy into a free table).
void BM_PublishAnEdit(benchmark::State& state) {
    SymptomTable table;
    {
        auto t = table.lock();
        fillProject(*t, "next.tvl");
    }
    float level = 0;
    for (auto _ : state) {
        auto t = table.lock();
        t->row(0).params[kSetting1] = level++;
    }
}
BENCHMARK(BM_PublishAnEdit)->Unit(benchmark::kMicrosecond);

// The cycle side: taking that edit at the start of a cycle, running state carried over.
void BM_TakeAnEdit(benchmark::State& state) {
    SymptomTable table;
    {
        auto t = table.lock();
        fillProject(*t, "next.tvl");
    }
    float level = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto t = table.lock();
            t->row(0).params[kSetting1] = level++;
        }
        state.ResumeTiming();
        table.takeEdits();
        benchmark::DoNotOptimize(table.cycleData().count());
    }
}
BENCHMARK(BM_TakeAnEdit)->Unit(benchmark::kMicrosecond);

// The cycle taking the live scene and chase while the window thread hands over a playing chase
// without pause (each cycle-done message does it once): "worst_take_us" is the longest take, in
// which the cycle would wait for the window side if it could.
void BM_TakeTheLiveInputsWhileTheWindowPublishes(benchmark::State& state) {
    LiveHandover handover;
    std::atomic<bool> stop{false};
    std::thread window([&] {
        SceneData scene{};
        ChaseData chase{};
        std::uint8_t step = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            ++step;
            chase.values[static_cast<std::size_t>(step) * 7 % chase.values.size()] = step;
            handover.publish(true, false, true, &scene, &chase);
        }
    });
    LiveHandover::Inputs live;
    double worstNs = 0;
    for (auto _ : state) {
        const std::int64_t start = PeriodicTimer::monotonicNs();
        handover.take(live);
        worstNs = std::max(worstNs, static_cast<double>(PeriodicTimer::monotonicNs() - start));
        benchmark::DoNotOptimize(live.liveChase.values[0]);
    }
    stop.store(true);
    window.join();
    state.counters["worst_take_us"] = worstNs / 1000.0;
}
BENCHMARK(BM_TakeTheLiveInputsWhileTheWindowPublishes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolin
