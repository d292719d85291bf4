// What the Stage View costs the window thread, and that it leaves the cycle alone.
//
// BM_StageCycle: one cycle of the view with 16 patched fixtures (8 RGB pars with a dimmer, 6
// moving heads, 2 of unknown channels): the model's looks from a new frame, the repaint of the
// fixtures whose look changed, painted at once. The argument is how many of them change.
// BM_StageRender: the whole picture as tarvolin-cli render --stage-frames draws it.
// BM_CycleJitterWithStageView: the show's cycle on its periodic timer for 3 s on the real clock,
// every fixture changing every cycle, with the view closed (0) or open (1); the worst deviation
// from the 20 ms period.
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
#include "engine/message_bus.h"
#include "engine/show.h"
#include "platform/clock.h"
#include "platform/periodic_timer.h"
#include "platform/user_messages.h"
#include "scenes/pictures/stage_picture.h"
#include "scenes/stage_model.h"
#include "scenes/windows/stage_view.h"
#include "scenes/windows/stage_window.h"
#include "support/cycle_intervals.h"
#include "support/offscreen_app.h"
#include "support/scratch_folder.h"

namespace tarvolin {
namespace {

QApplication& app() {
    return bench::offscreenApp("ui_stage_paint_bench");
}

// Sixteen fixtures of eight channels each, named as a hand patch names them.
void patchRig(FixtureRecords& fixtures, ToolTipTexts& names) {
    const char* par[] = {"Dimmer", "Red", "Green", "Blue", "Strobe"};
    const char* head[] = {"Pan", "Tilt", "Dimmer", "Colour wheel", "Pan fine", "Tilt fine"};
    for (int i = 0; i < kFixtures; ++i) {
        const int first = 1 + 8 * i;
        fixtures[static_cast<std::size_t>(i)].firstAddress = first;
        fixtures[static_cast<std::size_t>(i)].lastAddress = first + 7;
        fixtures[static_cast<std::size_t>(i)].name = "Fixture " + std::to_string(i + 1);
        if (i < 8) {
            for (int j = 0; j < 5; ++j)
                names[static_cast<std::size_t>(first - 1 + j)] = par[j];
        } else if (i < 14) {
            for (int j = 0; j < 6; ++j)
                names[static_cast<std::size_t>(first - 1 + j)] = head[j];
        }
    }
}

// The same rig as the stage model's patch, without a show around it.
void patchRig(StageModel& model) {
    FixtureRecords fixtures = NewProjectFixtures();
    ToolTipTexts names;
    patchRig(fixtures, names);
    model.setPatch(fixtures, names, LibraryRoles{});
}

// A frame in which the first `changing` fixtures differ from cycle n - 1.
void fillFrame(DmxUniverse& frame, std::uint64_t n, int changing) {
    for (int i = 0; i < kFixtures; ++i) {
        const std::uint64_t step = i < changing ? n : 0;
        for (int j = 0; j < 8; ++j)
            frame[static_cast<std::size_t>(8 * i + j)] =
                static_cast<std::uint8_t>(step * (7 + 3 * j) + 40 * j + 60);
    }
}

void BM_StageCycle(benchmark::State& state) {
    app();
    StageModel model;
    patchRig(model);
    StagePositions positions;
    StageCanvas canvas(model, positions);
    canvas.resize(canvas.sizeHint());
    canvas.show();
    QApplication::processEvents();
    const int changing = static_cast<int>(state.range(0));
    DmxUniverse frame{};
    std::uint64_t n = 0;
    for (auto _ : state) {
        fillFrame(frame, ++n, changing);
        model.update(frame, static_cast<std::int64_t>(n) * 20);
        canvas.repaintChanged();
        QApplication::processEvents();
    }
    state.counters["painted"] = canvas.fixturesPainted();
    state.counters["canvas_w"] = canvas.width();
    state.counters["canvas_h"] = canvas.height();
}
BENCHMARK(BM_StageCycle)
    ->ArgName("changing")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);

void BM_StageRender(benchmark::State& state) {
    app();
    StageModel model;
    patchRig(model);
    const StagePicture picture(QApplication::font());
    DmxUniverse frame{};
    std::uint64_t n = 0;
    for (auto _ : state) {
        fillFrame(frame, ++n, kFixtures);
        model.update(frame, static_cast<std::int64_t>(n) * 20);
        benchmark::DoNotOptimize(
            picture.render(picture.preferredSize(), 1.0, model, StagePositions{}));
    }
}
BENCHMARK(BM_StageRender)->Unit(benchmark::kMicrosecond);

// Every fixture's channels change every cycle; the frame's sending time is stamped.
class ChangingOutput final : public bench::StampingOutput {
public:
    void applySpeedLimit(DmxUniverse& work, DmxUniverse&) override { fillFrame(work, ++n_, 16); }

private:
    std::uint64_t n_ = 0;
};

// The main window's part: every cycle-done message reaches the view.
class StageWindowThread final : public MessageHandler {
public:
    int handleMessage(const Message& message) override {
        if (view && message.kind() == MessageKind::CycleDone)
            view->cycleDone();
        return 0;
    }
    StageView* view = nullptr;
};

void BM_CycleJitterWithStageView(benchmark::State& state) {
    app();
    const bench::ScratchFolder scratch("tarvolin-stage-bench");
    if (!scratch.madeFor(state))
        return;
    const std::string& folder = scratch.path();
    HeadlessUserMessages quiet;
    setUserMessages(&quiet);
    std::vector<double> intervals;
    int paints = 0;
    for (auto _ : state) {
        Show show(realClock(), folder, {}, ReloadRoute::Messages);
        ChangingOutput output;
        show.useStages(output);
        patchRig(show.records().fixtures, show.records().toolTips);
        StageWindowThread thread;
        QueuedMessageBus bus(thread);
        show.attachBus(&bus);
        auto view =
            std::make_unique<StageView>(show.state().graphs, show.records(), show.state().periodMs,
                                        folder + "/settings.ini", nullptr);
        if (state.range(0) != 0) {
            view->open();
            thread.view = view.get();
        }
        show.engine().SetOutputMode(kOutputMode256);
        show.engine().StartEngine();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            bus.waitAndProcess(2);
            QApplication::processEvents();
        }
        show.engine().stop();
        if (view->window())
            paints = view->window()->canvas().paints();
        view.reset();
        bench::appendIntervalsMs(output.stamps, output.count.load(), intervals);
    }
    setUserMessages(nullptr);
    if (intervals.empty())
        return;
    bench::reportIntervals(state, intervals, "cycles", false);
    state.counters["paints"] = paints;
}
BENCHMARK(BM_CycleJitterWithStageView)
    ->ArgName("open")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarvolin

BENCHMARK_MAIN();
