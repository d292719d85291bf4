// What the cycle benchmarks measure: the moments the frames left (stamped by a stage standing in
// for the interface, or by a receiver), turned into the intervals between them and reported as
// counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/cycle_stages.h"
#include "platform/periodic_timer.h"

namespace tarvolin::bench {

// An output interface that stamps each frame it is given, for the first kMaxCycles cycles.
class StampingOutput : public CycleStages {
public:
    static constexpr int kMaxCycles = 1000;
    int usbOutputEnabled() override { return 1; }
    void sendFrame(int, const DmxUniverse&) override {
        const int n = count.load(std::memory_order_relaxed);
        if (n < kMaxCycles) {
            stamps[static_cast<std::size_t>(n)] = PeriodicTimer::monotonicNs();
            count.store(n + 1, std::memory_order_release);
        }
    }
    std::array<std::int64_t, kMaxCycles> stamps{};
    std::atomic<int> count{0};
};

// Adds the intervals in ms between the first `count` of `stamps` (ns) to `intervals`.
template <std::size_t N>
void appendIntervalsMs(const std::array<std::int64_t, N>& stamps, int count,
                       std::vector<double>& intervals) {
    for (int i = 1; i < count; ++i)
        intervals.push_back(static_cast<double>(stamps[static_cast<std::size_t>(i)] -
                                                stamps[static_cast<std::size_t>(i - 1)]) /
                            1e6);
}

// Reports the intervals' count (as `countName`, counting frames, one more than intervals), mean
// and their distance from the 20 ms period (worst and 99th percentile); with `extremes` the worst
// and best interval too.
inline void reportIntervals(benchmark::State& state, const std::vector<double>& intervals,
                            const char* countName, bool extremes) {
    if (intervals.empty())
        return;
    std::vector<double> jitter;
    for (double ms : intervals)
        jitter.push_back(std::fabs(ms - 20.0));
    std::sort(jitter.begin(), jitter.end());
    double sum = 0;
    for (double ms : intervals)
        sum += ms;
    state.counters[countName] = static_cast<double>(intervals.size() + 1);
    if (extremes) {
        const auto [lo, hi] = std::minmax_element(intervals.begin(), intervals.end());
        state.counters["worst_ms"] = *hi;
        state.counters["best_ms"] = *lo;
    }
    state.counters["mean_ms"] = sum / static_cast<double>(intervals.size());
    state.counters["jitter_max_ms"] = jitter.back();
    state.counters["jitter_p99_ms"] = jitter[jitter.size() * 99 / 100];
}

}  // namespace tarvolin::bench
