// How late the cycle's timer wakes on this machine, without a cycle: the floor under the jitter
// that `tarvolin-cli run` reports. The timer thread raises itself as the cycle's does (root, or
// within RLIMIT_RTPRIO); run it beside `tarvolin-cli run` or scripts/measure-realtime.sh to tell
// a late cycle caused by the program from one the machine causes (another real-time thread, a
// virtual machine's host). Reports, in ms, the median, 99th percentile and maximum of how late
// each tick woke, and the scheduling the thread got.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/periodic_timer.h"

namespace tarvolin {
namespace {

void BM_TimerWakeUp(benchmark::State& state) {
    const auto ticks = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<double> lateMs(ticks);
        std::atomic<std::size_t> seen{0};
        PeriodicTimer timer;
        timer.setThreadName("wake-up probe");
        timer.start(20, [&](std::int64_t dueNs) {
            const std::size_t n = seen.load(std::memory_order_relaxed);
            if (n < ticks) {
                lateMs[n] = static_cast<double>(PeriodicTimer::monotonicNs() - dueNs) / 1e6;
                seen.store(n + 1, std::memory_order_release);
            }
        });
        while (seen.load(std::memory_order_acquire) < ticks)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        timer.stop();
        std::sort(lateMs.begin(), lateMs.end());
        state.counters["late_median_ms"] = lateMs[ticks / 2];
        state.counters["late_p99_ms"] = lateMs[std::min(ticks - 1, ticks * 99 / 100)];
        state.counters["late_max_ms"] = lateMs.back();
        state.counters["real_time"] = timer.realTime() ? 1 : 0;
    }
}
// 10 s, and the 60 s of the jitter goal.
BENCHMARK(BM_TimerWakeUp)->Arg(500)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvolin
