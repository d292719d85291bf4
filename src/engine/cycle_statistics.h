// Timings of every cycle, counted by the cycle itself. The counters are fixed arrays of atomics:
// the cycle never waits or allocates for them, and a reader on another thread sees every cycle,
// not only the ones its own loop happened to look at.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tarvolin {

struct EngineState;

// A distribution of durations in 10 us steps up to 250 ms (longer ones share the last step).
// One writer thread; readers on any thread.
class TimingHistogram {
public:
    static constexpr double kStepMs = 0.01;
    static constexpr int kSteps = 25000;

    // Writer thread only.
    void record(double ms);

    std::uint64_t count() const { return count_.load(std::memory_order_acquire); }
    double minMs() const { return count() ? min_.load(std::memory_order_relaxed) : 0.0; }
    double maxMs() const { return count() ? max_.load(std::memory_order_relaxed) : 0.0; }
    // The duration below which `fraction` (0..1) of the recorded ones lie, to the step; 0 when
    // none was recorded.
    double percentileMs(double fraction) const;

private:
    std::array<std::atomic<std::uint32_t>, kSteps> steps_{};
    std::atomic<std::uint64_t> count_{0};
    std::atomic<double> min_{0}, max_{0};
};

// What `tarvolin-cli run` and the statistics report from the cycle's own measurements.
struct CycleStatistics {
    TimingHistogram interval;   // start to start; the first cycle has none
    TimingHistogram jitter;     // how far each interval is from the period, early or late
    TimingHistogram cycleTime;  // a cycle's start to its end
    TimingHistogram analysis;   // analysis, symptoms and composition
    TimingHistogram output;     // blackout and hold, send, displays and averages
    std::atomic<std::uint64_t> cycles{0};
    std::atomic<std::uint64_t> unsent{0};  // cycles that kept their frame (early or overlapping)
    // Cycles that found USB output off: each waited period - 10 ms in place of the frame send,
    // so that its timing resembles a cycle with output; that wait is in its output time.
    std::atomic<std::uint64_t> withoutUsbOutput{0};
    // Cycles whose deadline was moved to lean onto the beat (low-latency analysis), and by how
    // much in all, early or late.
    std::atomic<std::uint64_t> leanedCycles{0};
    std::atomic<std::int64_t> leanedNs{0};

    // At the end of every cycle that ran (not paused); cycle thread.
    void recordCycle(const EngineState& state, double cycleTimeMs);
};

}  // namespace tarvolin
