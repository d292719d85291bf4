/*
 * Sorts each cycle's timings into fixed histograms and counters that other threads can read while
 * the cycle goes on counting. recordCycle takes the figures from EngineState and passes them to
 * record, and percentileMs later adds up the steps until it reaches the wanted share.
 */
#include "engine/cycle_statistics.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_state.h"

namespace tarvolin {

void TimingHistogram::record(double ms) {
    if (!(ms >= 0.0))
        ms = 0.0;  // also a NaN
    // 20.004 ms falls in step 2000; 300 ms would give 30000 and is held at the last step, 24999.
    const int step = std::min(static_cast<int>(ms / kStepMs), kSteps - 1);
    steps_[static_cast<std::size_t>(step)].fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t n = count_.load(std::memory_order_relaxed);
    // The extremes start at 0, so without the n == 0 case the minimum would never leave 0.
    if (n == 0 || ms < min_.load(std::memory_order_relaxed))
        min_.store(ms, std::memory_order_relaxed);
    if (n == 0 || ms > max_.load(std::memory_order_relaxed))
        max_.store(ms, std::memory_order_relaxed);
    // Stored last with release: a reader that gets this count through count() also sees the step
    // and extremes behind it.
    count_.store(n + 1, std::memory_order_release);
}

double TimingHistogram::percentileMs(double fraction) const {
    const std::uint64_t n = count();
    if (n == 0)
        return 0.0;
    // 0.99 of 250 entries is 247.5, so the 248th is wanted; at least 1, or fraction 0 would stop
    // at an empty first step.
    const auto wanted = static_cast<std::uint64_t>(
        std::max(1.0, std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(n))));
    std::uint64_t seen = 0;
    for (int s = 0; s < kSteps; ++s) {
        seen += steps_[static_cast<std::size_t>(s)].load(std::memory_order_relaxed);
        if (seen >= wanted) {
            // The middle of the step, but never outside what was measured.
            const double ms = (s + 0.5) * kStepMs;
            // The last step has no upper end, so its middle says nothing and the maximum stands
            // in.
            return s == kSteps - 1 ? maxMs() : std::clamp(ms, minMs(), maxMs());
        }
    }
    return maxMs();
}

void CycleStatistics::recordCycle(const EngineState& state, double cycleTimeMs) {
    if (cycles.load(std::memory_order_relaxed) > 0) {
        interval.record(state.cycleIntervalMs);
        // From the cycle's own deadline, which leaning onto the beat may have moved.
        jitter.record(std::abs(state.cycleIntervalMs -
                               state.periodMs.load(std::memory_order_relaxed) -
                               static_cast<double>(state.deadlineShiftNs) / 1e6));
    }
    if (state.deadlineShiftNs != 0) {
        leanedCycles.fetch_add(1, std::memory_order_relaxed);
        // Added as a magnitude, so that early and late shifts don't cancel out.
        leanedNs.fetch_add(
            state.deadlineShiftNs < 0 ? -state.deadlineShiftNs : state.deadlineShiftNs,
            std::memory_order_relaxed);
    }
    cycleTime.record(cycleTimeMs);
    analysis.record(state.analysisMs);
    output.record(state.outputMs);
    if (!state.mayOutput)
        unsent.fetch_add(1, std::memory_order_relaxed);
    if (state.usbOutputOff)
        withoutUsbOutput.fetch_add(1, std::memory_order_relaxed);
    cycles.fetch_add(1, std::memory_order_release);
}

}  // namespace tarvolin
