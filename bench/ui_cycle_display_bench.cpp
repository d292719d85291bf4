// The window thread's share of every cycle: the cycle-done message with a full list of 54
// symptoms whose level bars all change, including the repaint of the visible rows. It must stay
// well under 1 ms so the window keeps up with 20 ms cycles.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <cstdlib>
#include <filesystem>

#include "platform/manual_clock.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/main_window.h"
#include "ui/symptom_list_model.h"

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
        QApplication::processEvents();

        CycleReport report;
        std::uint8_t level = 0;
        for (auto _ : state) {
            ++report.cycleNumber;
            level = static_cast<std::uint8_t>(level + 37);
            for (int r = 0; r < kMaxSymptoms; ++r) {
                report.slotDisplay[static_cast<std::size_t>(r)] =
                    static_cast<std::uint8_t>(level + r * 5);
            }
            window.engineState().publication.publish(report);
            window.cycleDisplay();
            if (state.range(0)) {
                QApplication::processEvents();  // paints what the update invalidated
            }
        }
        window.hide();
    }
    setUserMessages(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}
BENCHMARK(BM_CycleDisplayUpdate54Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
