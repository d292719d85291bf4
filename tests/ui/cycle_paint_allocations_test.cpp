// The heap allocations of one painted cycle on the window thread: the cycle-done message with a
// full list of symptoms whose bars all change, the Info Bar and the DMX512 Output window open,
// and the paints it causes. What is left is inside Qt's repaint machinery (per window painted:
// the dirty region, the update request, three region copies, the flush and the painter's state);
// anything of ours that allocates per cycle again makes this fail. The count covers operator new
// and every C heap allocation (Qt's strings and lists take theirs from malloc), on this thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/engine_state.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/support/desktop_fixture.h"
#include "ui/symptom_list_model.h"

// The sanitizers bring their own allocator; the count is taken in the other builds only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVOLIN_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TARVOLIN_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef TARVOLIN_COUNT_ALLOCATIONS
#define TARVOLIN_COUNT_ALLOCATIONS 1
#endif

namespace {
// Counted only on the thread that asks for it, while it asks.
thread_local bool countHere = false;
thread_local long long counted = 0;
}  // namespace

#if TARVOLIN_COUNT_ALLOCATIONS
// glibc's own allocator does the work; operator new comes here through malloc.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size) {
    counted += countHere;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    counted += countHere;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    counted += countHere;
    return __libc_realloc(p, size);
}
}
#endif

namespace tarvolin::testing {
namespace {

// Per painted window: Qt's dirty region (2), its update request (1), three copies of the region
// moved to the window's coordinates (6), the flush (2), the painter's state with its brush and
// pen (3). Three windows paint every cycle.
constexpr long long kReachedPerCycle = 42;

// Counts the paints of the widgets it watches.
class PaintCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

class CyclePaintAllocationsTest : public DesktopFixture {};

TEST_F(CyclePaintAllocationsTest, APaintedCycleAllocatesOnlyInsideQtsRepaint) {
    if (!TARVOLIN_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "the sanitizer's allocator is not counted";
    MainWindow& w = startWindow();
    for (int i = 0; i < kMaxSymptoms; ++i) {
        w.kindList().setCurrentIndex(i % kSymptomKinds);
        w.onAdd();
    }
    w.resize(w.width(), 1400);  // every row visible
    w.show();
    w.onOutputWindow();
    w.onInfoBar();
    QApplication::processEvents();
    PaintCounter painted;
    const char* const perCycleWidgets[] = {"levelBars", "analysisLevels", "outputBars"};
    for (const char* name : perCycleWidgets) {
        QWidget* widget = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!widget)
                widget = top->findChild<QWidget*>(QString::fromLatin1(name));
        }
        ASSERT_NE(widget, nullptr) << name;
        widget->installEventFilter(&painted);
    }

    CycleReport report;
    std::uint8_t level = 0;
    auto cycle = [&] {
        ++report.cycleNumber;
        level = static_cast<std::uint8_t>(level + 37);
        for (int r = 0; r < kMaxSymptoms; ++r)
            report.slotDisplay[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(level + r);
        report.analysis.bass = report.analysis.mid = report.analysis.beat = level;
        report.analysis.volumeAvg = static_cast<float>(255 - level);
        report.sentFrame.fill(level);
        w.engineState().publication.publish(report);
        w.bus().send(Message{CycleDone{}});
        QApplication::processEvents();
    };
    // Fonts, caches and first texts are made in the first cycles.
    for (int i = 0; i < 10; ++i)
        cycle();

    std::vector<long long> perCycle;
    painted.paints = 0;
    for (int i = 0; i < 21; ++i) {
        counted = 0;
        countHere = true;
        cycle();
        countHere = false;
        perCycle.push_back(counted);
    }
    // The median: a timer of Qt's own (a popup's size, say) may fire in one of the cycles.
    std::nth_element(perCycle.begin(), perCycle.begin() + 10, perCycle.end());
    const long long median = perCycle[10];
    EXPECT_LE(median, kReachedPerCycle);
    // Each window did paint its bars in every cycle.
    EXPECT_EQ(painted.paints, 3 * 21);
}

}  // namespace
}  // namespace tarvolin::testing
