// The window thread's share of every cycle: the cycle-done message with a full list of 54
// symptoms whose level bars all change, including the repaint of the visible rows, the Info Bar
// and the DMX512 Output window, on an engine clock that moves 20 ms a cycle (so the Info Bar's
// timing texts follow a few times a second, as they do in a show). It must stay well under 1 ms
// so the window keeps up with 20 ms cycles, and allocate as little as Qt's painting allows.
// Arguments: whether the update is painted, and whether the Audio Setting window is open with its
// latency test running (whose figures change with each tone heard, here every 10th cycle).
//
// Counters, per cycle: "allocs_per_cycle" (operator new), "mallocs_per_cycle" (every C heap
// allocation, operator new's included: Qt's strings and lists take theirs from malloc),
// "window_mallocs_per_cycle" (the same on the window thread alone: on X11 a thread of Qt's reads
// the server's answers to each flush) and "window_thread_pct" (the window thread's CPU time as a
// share of a 20 ms cycle).
//
// TARVOLIN_ALLOC_STACKS=1 in the environment groups the measured loop's heap allocations by call
// stack and prints them to standard error, most frequent first, each with its count per cycle:
// the way to find out who still allocates.
#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "audio/windows/audio_settings_dialog.h"
#include "platform/manual_clock.h"
#include "support/offscreen_app.h"
#include "support/scratch_folder.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/main_window.h"
#include "ui/symptom_list_model.h"

namespace {

std::atomic<long long> allocations{0};
std::atomic<long long> mallocs{0};
// Set on the benchmark's thread, the window thread of the program it measures.
thread_local bool onWindowThread = false;
long long windowMallocs = 0;

void countMalloc() {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    windowMallocs += onWindowThread;
}

// The allocation stacks seen while tracing, in a fixed table: the hook itself must not allocate.
constexpr int kStackDepth = 28;
constexpr std::size_t kStackSlots = 4096;
struct AllocationStack {
    std::uint64_t hash = 0;
    int depth = 0;
    long long count = 0;
    std::array<void*, kStackDepth> frames{};
};
std::array<AllocationStack, kStackSlots> stacks;
std::atomic<bool> tracing{false};
std::atomic_flag stacksLock = ATOMIC_FLAG_INIT;
thread_local bool inHook = false;

void noteAllocationStack() {
    if (!tracing.load(std::memory_order_relaxed) || inHook)
        return;
    inHook = true;
    std::array<void*, kStackDepth> frames{};
    const int depth = backtrace(frames.data(), kStackDepth);
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) {
        hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[static_cast<std::size_t>(i)])) *
               1099511628211ull;
    }
    hash |= 1;  // 0 marks a free slot
    while (stacksLock.test_and_set(std::memory_order_acquire)) {
    }
    for (std::size_t probe = 0; probe < kStackSlots; ++probe) {
        AllocationStack& slot = stacks[(hash + probe) % kStackSlots];
        if (slot.hash == 0) {
            slot.hash = hash;
            slot.depth = depth;
            slot.frames = frames;
        }
        if (slot.hash == hash) {
            ++slot.count;
            break;
        }
    }
    stacksLock.clear(std::memory_order_release);
    inHook = false;
}

bool stacksWanted() {
    const char* wanted = std::getenv("TARVOLIN_ALLOC_STACKS");
    return wanted && *wanted && *wanted != '0';
}

void startTracing() {
    void* warm[1];
    backtrace(warm, 1);  // its first call loads the unwinder, which allocates
    stacks = {};
    tracing = true;
}

void printStacks(double cycles) {
    tracing = false;
    std::vector<const AllocationStack*> seen;
    for (const AllocationStack& s : stacks) {
        if (s.hash != 0)
            seen.push_back(&s);
    }
    std::sort(seen.begin(), seen.end(), [](const AllocationStack* a, const AllocationStack* b) {
        return a->count > b->count;
    });
    std::fprintf(stderr, "### allocation stacks over %.0f cycles\n", cycles);
    for (const AllocationStack* s : seen) {
        std::fprintf(stderr, "=== %.2f per cycle (%lld)\n", static_cast<double>(s->count) / cycles,
                     s->count);
        std::fflush(stderr);
        // The first two frames are this hook and the allocation function itself.
        const int skip = std::min(2, s->depth);
        backtrace_symbols_fd(s->frames.data() + skip, s->depth - skip, STDERR_FILENO);
    }
}

}  // namespace

// Every allocation of the program is counted; the benchmark reads the counts around its loop.
// glibc's own allocator does the work behind both hooks.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    countMalloc();
    noteAllocationStack();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    countMalloc();
    noteAllocationStack();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    countMalloc();
    noteAllocationStack();
    return __libc_realloc(p, size);
}
void free(void* p) {
    __libc_free(p);
}
}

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

constexpr double kCycleMs = 20.0;

double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void BM_CycleDisplayUpdate54Rows(benchmark::State& state) {
    bench::offscreenApp("ui_cycle_display_bench");
    const bench::ScratchFolder scratch("tarvolin-bench");
    if (!scratch.madeFor(state))
        return;
    ManualClock clock;
    DesktopOptions options;
    options.programDirectory = scratch.path();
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
        window.onInfoBar();
        const bool latencyTest = state.range(1) != 0;
        if (latencyTest) {
            window.onAudioSetting();
            window.audioWindow()->latencyButton().click();
        }
        QApplication::processEvents();

        CycleReport report;
        std::uint8_t level = 0;
        auto nextCycle = [&] {
            clock.advanceMs(kCycleMs);
            ++report.cycleNumber;
            level = static_cast<std::uint8_t>(level + 37);
            for (int r = 0; r < kMaxSymptoms; ++r) {
                report.slotDisplay[static_cast<std::size_t>(r)] =
                    static_cast<std::uint8_t>(level + r * 5);
            }
            // Analysis, timings and the sent frame change every cycle too.
            report.analysis.bass = report.analysis.mid = report.analysis.beat = level;
            report.analysis.high = static_cast<float>(level / 2);
            report.analysis.volumeAvg = static_cast<float>(255 - level);
            report.bpm3Quality = static_cast<float>(level / 3);
            report.cycleIntervalMs = 19.9 + (level % 3) * 0.05;
            report.analysisMs = 0.01 * (level % 7);
            report.outputMs = 10.0 + 0.01 * (level % 5);
            report.sentFrame.fill(level);
            if (latencyTest && report.cycleNumber % 10 == 0) {
                report.latencyAvgMs = 40.0 + 0.1 * (level % 9);
                report.latencyMinMs = 38.5;
                report.latencyMaxMs = 44.0 + 0.1 * (level % 4);
            }
        };
        // Warm up: caches, fonts and the first texts are made once, and the timers Qt starts
        // with new windows (a popup list's size, say) fire before the steady state is measured.
        QElapsedTimer warming;
        warming.start();
        for (int i = 0; i < 50 || !warming.hasExpired(300); ++i) {
            nextCycle();
            window.engineState().publication.publish(report);
            window.cycleDisplay();
            QApplication::processEvents();
        }
        const long long newsBefore = allocations.load();
        const long long mallocsBefore = mallocs.load();
        onWindowThread = true;
        const long long windowMallocsBefore = windowMallocs;
        const double cpuBefore = threadCpuUs();
        const bool traceStacks = stacksWanted();
        if (traceStacks)
            startTracing();
        for (auto _ : state) {
            nextCycle();
            window.engineState().publication.publish(report);
            window.cycleDisplay();
            if (state.range(0)) {
                QApplication::processEvents();  // paints what the update invalidated
            }
        }
        onWindowThread = false;
        const double cycles = static_cast<double>(state.iterations());
        const double cpuUs = threadCpuUs() - cpuBefore;
        const auto news = static_cast<double>(allocations.load() - newsBefore);
        const auto heap = static_cast<double>(mallocs.load() - mallocsBefore);
        const auto windowHeap = static_cast<double>(windowMallocs - windowMallocsBefore);
        state.counters["allocs_per_cycle"] = news / cycles;
        state.counters["mallocs_per_cycle"] = heap / cycles;
        state.counters["window_mallocs_per_cycle"] = windowHeap / cycles;
        state.counters["window_thread_pct"] = cpuUs / cycles / (kCycleMs * 1000.0) * 100.0;
        if (traceStacks)
            printStacks(cycles);
        window.hide();
    }
    setUserMessages(nullptr);
}
BENCHMARK(BM_CycleDisplayUpdate54Rows)
    ->ArgNames({"paint", "latency_test"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
