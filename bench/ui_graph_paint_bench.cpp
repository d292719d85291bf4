// What the graph windows cost the window thread, and that they leave the cycle alone.
//
// BM_GraphTick: one 20 ms tick of one graph at its default size (a fresh snapshot, the drawing
// into its pixmap and the widget's repaint), per type. Scrolling types add one segment; the
// spectrum, scope and DMX types draw their 512 points anew.
// BM_TenGraphsTick: the same for ten graphs of mixed types, which must stay far below the 20 ms
// the window thread has per cycle.
// BM_CycleJitterWithTenGraphs: the show's cycle on its periodic timer for 3 s on the real clock
// while ten graphs draw on their own timers; the worst deviation from the 20 ms period.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/graph_snapshot.h"
#include "engine/message_bus.h"
#include "engine/show.h"
#include "platform/clock.h"
#include "platform/periodic_timer.h"
#include "platform/user_messages.h"
#include "support/cycle_intervals.h"
#include "support/offscreen_app.h"
#include "support/scratch_folder.h"
#include "ui/graph_plot.h"
#include "ui/graph_window.h"

namespace tarvolin {
namespace {

QApplication& app() {
    return bench::offscreenApp("ui_graph_paint_bench");
}

// A cycle's worth of changing data, as the cycle would publish it.
void publishCycle(GraphPublication& publication, std::uint64_t n) {
    GraphSnapshot& s = publication.back();
    s.cycleNumber = n;
    for (int k = 0; k < 256; ++k)
        s.spectrum[static_cast<std::size_t>(k)] = static_cast<float>((k * 7 + n) % 97) / 200.0f;
    for (int i = 0; i < 512; ++i) {
        // The values are multiples of 8 from -16384 to 16376: i = 0 and n = 1 give 17 * 8 - 16384
        // = -16248. n makes the arithmetic unsigned, so the subtraction wraps and the cast to 16
        // bits brings the negative value back.
        s.soundBlock[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(((i * 131 + n * 17) % 4096) * 8 - 16384);
        s.sentFrame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + n);
    }
    s.gainedLevel = static_cast<float>((n * 37) % 20000);
    for (auto& params : s.slotParams)
        params.fill(static_cast<float>((n * 13) % 256));
    publication.publish();
}

// 5 and 100 need setup calls of their own; other numbers must be GraphType values. Events are
// processed after show() so that the work of first showing the window stays out of the timed
// loops. The caller owns the window and keeps `source` alive longer than it.
std::unique_ptr<GraphWindow> makeGraph(GraphPublication& source, int type) {
    auto graph = std::make_unique<GraphWindow>(source);
    switch (type) {
        case 5:
            graph->makeSymptomGraph(1, QStringLiteral("1. Bass Level Output"));
            graph->toggleShowAll();
            break;
        case 100:
            graph->makeDmxGraph();
            break;
        default:
            graph->selectType(static_cast<GraphType>(type));
            break;
    }
    graph->show();
    QApplication::processEvents();
    return graph;
}

void tick(GraphWindow& graph) {
    graph.drawTick();
    // repaint() paints before it returns; update() would only queue the paint for an event loop
    // that the timed loops don't run.
    graph.plot().repaint();
}

void BM_GraphTick(benchmark::State& state) {
    app();
    GraphPublication source;
    auto graph = makeGraph(source, static_cast<int>(state.range(0)));
    for (GraphWindow* g : {graph.get()}) {
        for (QTimer* timer : g->findChildren<QTimer*>())
            timer->stop();
    }
    std::uint64_t n = 0;
    for (auto _ : state) {
        // Publishing is part of the measured time. The rising n gives each tick different data.
        publishCycle(source, ++n);
        tick(*graph);
    }
    state.counters["plot_w"] = graph->plot().width();
    state.counters["plot_h"] = graph->plot().height();
}
BENCHMARK(BM_GraphTick)
    ->ArgName("type")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(5)
    ->Arg(7)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

constexpr int kTenTypes[] = {0, 1, 2, 3, 7, 100, 5, 5, 5, 100};

void BM_TenGraphsTick(benchmark::State& state) {
    app();
    GraphPublication source;
    std::vector<std::unique_ptr<GraphWindow>> graphs;
    for (int type : kTenTypes) {
        graphs.push_back(makeGraph(source, type));
        // Stopped before the next makeGraph(), whose processEvents() could otherwise fire the
        // timers of the graphs already built.
        for (QTimer* timer : graphs.back()->findChildren<QTimer*>())
            timer->stop();
    }
    std::uint64_t n = 0;
    for (auto _ : state) {
        publishCycle(source, ++n);
        for (auto& graph : graphs)
            tick(*graph);
    }
}
BENCHMARK(BM_TenGraphsTick)->Unit(benchmark::kMicrosecond);

using bench::StampingOutput;

class IgnoringWindow final : public MessageHandler {
public:
    int handleMessage(const Message&) override { return 0; }
};

void BM_CycleJitterWithTenGraphs(benchmark::State& state) {
    app();
    const bench::ScratchFolder scratch("tarvolin-graph-bench");
    if (!scratch.madeFor(state))
        return;
    const std::string& folder = scratch.path();
    HeadlessUserMessages quiet;
    setUserMessages(&quiet);
    std::vector<double> intervals;
    double windowTicks = 0;
    for (auto _ : state) {
        Show show(realClock(), folder, {}, ReloadRoute::Messages);
        StampingOutput output;
        show.useStages(output);
        IgnoringWindow window;
        QueuedMessageBus bus(window);
        show.attachBus(&bus);
        std::vector<std::unique_ptr<GraphWindow>> graphs;
        for (int type : kTenTypes)
            graphs.push_back(makeGraph(show.state().graphs, type));
        show.engine().SetOutputMode(kOutputMode256);
        show.engine().StartEngine();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            bus.waitAndProcess(2);
            QApplication::processEvents();
            ++windowTicks;
        }
        show.engine().stop();
        graphs.clear();
        bench::appendIntervalsMs(output.stamps, output.count.load(), intervals);
    }
    if (intervals.empty())
        return;
    bench::reportIntervals(state, intervals, "cycles", false);
    state.counters["window_loops"] = windowTicks;
}
BENCHMARK(BM_CycleJitterWithTenGraphs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarvolin

BENCHMARK_MAIN();
