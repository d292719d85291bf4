// The cycle's timing on the real clock while the Network Output window is open and its list
// changes under a name service that takes 1.5 s to fail each lookup (as one without a reachable
// server does): the show's cycle runs on its periodic timer for 4 s and sends every frame to an
// Art-Net receiver on a loopback socket, whose kernel stamps each datagram. Meanwhile the window
// thread serves the window and, through the live outputs, adds two receivers given by names that
// are never found and removes them again. Reported: the worst, best and mean interval between the
// received frames, the worst deviation from the 20 ms period and its 99th percentile, whether the
// timer got real-time scheduling, and how many frames arrived (200 in 4 s when none is missing).
// The same run without the edits gives the machine's own jitter to compare with.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "dmx/live_network_outputs.h"
#include "dmx/windows/network_output_window.h"
#include "engine/show.h"
#include "platform/clock.h"
#include "support/cycle_intervals.h"
#include "support/offscreen_app.h"
#include "support/scratch_folder.h"

namespace tarvolin {
namespace {

QApplication& app() {
    return bench::offscreenApp("ui_network_window_bench");
}

NetworkOutputConfig artNet(const std::string& target) {
    NetworkOutputConfig config;
    NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, target, config);
    return config;
}

void BM_CycleIntervalsWhileTheNetworkWindowEdits(benchmark::State& state) {
    app();
    const bench::ScratchFolder scratch("tarvolin-network-bench");
    if (!scratch.madeFor(state))
        return;
    const std::string& folder = scratch.path();
    std::vector<double> intervals;
    bool realTime = false;
    const bool edits = state.range(0) != 0;
    for (auto _ : state) {
        // The kernel stamps each datagram as it arrives, which on loopback is inside the
        // cycle's send: the intervals are the cycle's own, whatever the listening thread's luck.
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            state.SkipWithError("no loopback socket");
            break;
        }
        const timeval wait{0, 50000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        constexpr int kMaxFrames = 1000;
        std::array<std::int64_t, kMaxFrames> stamps{};
        std::atomic<int> count{0};
        std::atomic<bool> stop{false};
        std::thread listen([&] {
            std::uint8_t buffer[600];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            while (!stop.load()) {
                iovec data{buffer, sizeof buffer};
                msghdr message{};
                message.msg_iov = &data;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                if (recvmsg(fd, &message, 0) <= 0)
                    continue;
                for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
                        continue;
                    timespec at{};
                    std::memcpy(&at, CMSG_DATA(c), sizeof at);
                    const int n = count.load(std::memory_order_relaxed);
                    if (n < kMaxFrames) {
                        stamps[static_cast<std::size_t>(n)] = at.tv_sec * 1000000000LL + at.tv_nsec;
                        count.store(n + 1, std::memory_order_release);
                    }
                }
            }
        });

        ShowDevices devices;
        devices.resolve = [](const std::string&, std::uint32_t&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return std::string("Temporary failure in name resolution");
        };
        Show show(realClock(), folder, devices);
        LiveNetworkOutputs& live = show.liveNetworkOutputs();
        live.start({});
        NetworkOutputWindow window(live, folder);
        window.show();
        const std::string target = "127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + "/1";
        show.engine().SetOutputMode(kOutputMode256);
        show.engine().StartEngine();
        const auto serve = [&](int ms) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < end) {
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
        live.apply({artNet(target)});
        serve(500);
        if (edits) {
            live.apply({artNet(target), artNet("stage-left.invalid/2")});
            serve(1000);
            live.apply({artNet(target), artNet("stage-left.invalid/2"), artNet("truss.invalid/3")});
            serve(1500);
            live.apply({artNet(target)});
            serve(1000);
        } else {
            serve(3500);
        }
        show.engine().stop();
        realTime = show.engine().realTime();
        stop.store(true);
        listen.join();
        ::close(fd);
        bench::appendIntervalsMs(stamps, count.load(), intervals);
    }
    if (intervals.empty())
        return;
    bench::reportIntervals(state, intervals, "frames", true);
    state.counters["real_time"] = realTime ? 1 : 0;
}
// Argument 0: the window open, the list left alone (the machine's own jitter); 1: edited.
BENCHMARK(BM_CycleIntervalsWhileTheNetworkWindowEdits)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarvolin
