// The cycle's share of Ableton Link: one capture of the session's timeline per cycle, and one
// tempo proposal (Lead), with a second session in the same process as its peer. Both must stay
// far under a microsecond or two and allocate nothing ("allocs_per_call", counted on the calling
// thread by this program's own operator new). As root the program runs itself again in a network
// namespace of its own, so Link's multicast stays on that namespace's loopback; otherwise the
// sessions stay off the network and the capture is measured alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>

#include "platform/adapters/ableton_link_session.h"
#include "platform/clock.h"

namespace {

// Only the calling thread's: Link's own threads allocate as they like.
thread_local long long allocations = 0;

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// All kept out of line: inlined into Link's code, GCC would take free() for a mismatch of new.
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return ::operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace tarvolin;

constexpr const char* kInNamespace = "TARVOLIN_LINK_BENCH_NETNS";

bool inNamespace() {
    return std::getenv(kInNamespace) != nullptr;
}

// Our session and, inside the namespace, a peer that has found it.
struct Sessions {
    Sessions() {
        if (!inNamespace())
            return;
        ours.setEnabled(true);
        peer.setEnabled(true);
        for (int i = 0; i < 100 && ours.capture(realClock().counterMicroseconds(), 4).peers == 0;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    AbletonLinkSession ours{realClock(), 128.0};
    AbletonLinkSession peer{realClock(), 128.0};
};

Sessions& sessions() {
    static Sessions s;
    return s;
}

// The calling thread's allocations per iteration since it had made `before`.
void reportAllocationsSince(benchmark::State& state, long long before) {
    state.counters["allocs_per_call"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
}

void BM_LinkCapture(benchmark::State& state) {
    AbletonLinkSession& link = sessions().ours;
    EngineClock& clock = realClock();
    int peers = 0;
    const long long before = allocations;
    for (auto _ : state) {
        const LinkTimeline t = link.capture(clock.counterMicroseconds(), 4.0);
        peers = t.peers;
        benchmark::DoNotOptimize(t);
    }
    reportAllocationsSince(state, before);
    state.counters["peers"] = peers;
}
BENCHMARK(BM_LinkCapture);

void BM_LinkProposeTempo(benchmark::State& state) {
    AbletonLinkSession& link = sessions().ours;
    EngineClock& clock = realClock();
    double bpm = 120.0;
    const long long before = allocations;
    for (auto _ : state) {
        link.proposeTempo(bpm, clock.counterMicroseconds());
        bpm = bpm == 120.0 ? 121.0 : 120.0;
    }
    reportAllocationsSince(state, before);
}
BENCHMARK(BM_LinkProposeTempo);

}  // namespace

int main(int argc, char** argv) {
    if (!inNamespace() && geteuid() == 0 && std::system("command -v unshare >/dev/null") == 0) {
        std::string command = std::string(
                                  "unshare -n sh -c 'ip link set lo up && ip link set lo "
                                  "multicast on && ip route add 224.0.0.0/4 dev lo && "
                                  "exec env ") +
                              kInNamespace + "=1 \"$0\" \"$@\"' " +
                              std::filesystem::read_symlink("/proc/self/exe").string();
        for (int i = 1; i < argc; ++i)
            command += std::string(" '") + argv[i] + "'";
        return std::system(command.c_str()) == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
