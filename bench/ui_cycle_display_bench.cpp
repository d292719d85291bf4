// The window thread's share of every cycle: the cycle-done message with a full list of 54
// symptoms whose level bars all change, including the repaint of the visible rows, the Info Bar
// and the DMX512 Output window. It must stay well under 1 ms so the window keeps up with 20 ms
// cycles, and allocate nothing in the steady state ("allocs_per_cycle", counted by this
// program's own operator new).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/manual_clock.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/main_window.h"
#include "ui/symptom_list_model.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// Every allocation of the program is counted; the benchmark reads the count around its loop.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace tarvolin;

QApplication& app() {
    static int argc = 1;
    static char name[] = "ui_cycle_display_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static QApplication instance(argc, argv);
    return instance;
}

void BM_CycleDisplayUpdate54Rows(benchmark::State& state) {
    app();
    char pattern[] = "/tmp/tarvolin-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ManualClock clock;
    DesktopOptions options;
    options.programDirectory = pattern;
    options.clock = &clock;
    options.startTimer = false;
    HeadlessUserMessages quiet;
    setUserMessages(&quiet);
    {
        MainWindow window(options);
        window.initialise();
        for (int i = 0; i < kMaxSymptoms; ++i) {
            window.kindList().setCurrentIndex(i % kSymptomKinds);
            window.onAdd();
        }
        window.resize(600, 1400);  // every row visible
        window.show();
        window.onOutputWindow();
        QApplication::processEvents();

        CycleReport report;
        std::uint8_t level = 0;
        auto nextCycle = [&] {
            ++report.cycleNumber;
            level = static_cast<std::uint8_t>(level + 37);
            for (int r = 0; r < kMaxSymptoms; ++r) {
                report.slotDisplay[static_cast<std::size_t>(r)] =
                    static_cast<std::uint8_t>(level + r * 5);
            }
            // Analysis, timings and the sent frame change every cycle too.
            report.analysis.bass = report.analysis.mid = report.analysis.beat = level;
            report.analysis.volumeAvg = static_cast<float>(255 - level);
            report.cycleIntervalMs = 19.9 + (level % 3) * 0.05;
            report.analysisMs = 0.01 * (level % 7);
            report.outputMs = 10.0 + 0.01 * (level % 5);
            report.sentFrame.fill(level);
        };
        // Warm up: caches, fonts and the first texts are made once.
        for (int i = 0; i < 50; ++i) {
            nextCycle();
            window.engineState().publication.publish(report);
            window.cycleDisplay();
            QApplication::processEvents();
        }
        const long long before = allocations.load();
        for (auto _ : state) {
            nextCycle();
            window.engineState().publication.publish(report);
            window.cycleDisplay();
            if (state.range(0)) {
                QApplication::processEvents();  // paints what the update invalidated
            }
        }
        state.counters["allocs_per_cycle"] = static_cast<double>(allocations.load() - before) /
                                             static_cast<double>(state.iterations());
        window.hide();
    }
    setUserMessages(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}
BENCHMARK(BM_CycleDisplayUpdate54Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
