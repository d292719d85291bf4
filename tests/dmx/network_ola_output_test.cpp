// Our OLA output as OLA itself sees it: a real olad, started here in a network namespace of its
// own with its Dummy plugin patched to universe 1, and OLA's client library reading the universe
// back. The frames must arrive as sent and in order, and again after the daemon was killed and
// started anew mid-run, while the cycle keeps its period.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_args.h"
#include "commands.h"
#include "common/cli_command.h"
#include "dmx/network_output.h"
#include "dmx/ola_output.h"
#include "engine/processing_tick.h"
#include "engine/show.h"
#include "persistence/project_file.h"
#include "platform/adapters/ola_streaming_connection.h"
#include "platform/manual_clock.h"
#include "support/ola_daemon.h"
#include "support/thread_log.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Eventually;
using test::LogLines;
using test::OlaDaemon;
using test::OlaUniverseReader;

using Channels = std::vector<std::uint8_t>;

DmxUniverse frameNumber(int k) {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i * (k + 3) + k);
    return f;
}

Channels channelsOf(int k) {
    const DmxUniverse f = frameNumber(k);
    return {f.begin(), f.end()};
}

// The test's folder, removed with everything in it when the test ends, however it ends.
struct TestFolder {
    fs::path path = fs::temp_directory_path() / ("tarvolin-ola-output-" + std::to_string(getpid()));
    ~TestFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The Dummy plugin's one device (1) with its output port (0) into universe 1.
std::string startPatchedDaemon(OlaDaemon& olad) {
    if (std::string error = olad.start("dummy"); !error.empty())
        return error;
    if (olad.tool("ola_patch -d 1 -p 0 -u 1") != 0)
        return "ola_patch failed; olad's log:\n" + olad.log();
    return "";
}

void showSendsThroughOla() {
    ASSERT_EQ(std::system("ip link set lo up"), 0);
    const TestFolder scratch;
    const fs::path& folder = scratch.path;
    OlaDaemon olad(folder / "olad");
    ASSERT_EQ(startPatchedDaemon(olad), "");
    auto reader = std::make_unique<OlaUniverseReader>();
    ASSERT_TRUE(reader->open(1, 5s));

    fs::create_directories(folder / "home");
    ManualClock clock;
    ShowDevices devices;
    devices.ola = MakeOlaStreamingConnector();
    Show show(clock, (folder / "home").string(), devices);
    LogLines log;
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Ola, "1", config), "");
    show.openNetworkOutputs({config}, false, log.sink());
    ASSERT_NE(show.networkOutputs(), nullptr);
    const OlaOutput& output = *show.networkOutputs()->olaOutputs().at(0);
    ASSERT_TRUE(Eventually([&] { return output.link() == OlaOutput::Link::Sending; }));

    // Each cycle sends its held frame; how long a cycle takes is what the output costs it.
    EngineState& state = show.state();
    state.periodMs.store(20);
    state.holdState.store(2);
    double worstCycleMs = 0;
    auto cycle = [&](int k) {
        state.holdUniverse = frameNumber(k);
        clock.advanceMs(20);
        const auto begin = std::chrono::steady_clock::now();
        ProcessingTick(state, show.environment());
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - begin;
        worstCycleMs = std::max(worstCycleMs, took.count());
    };
    std::vector<Channels> sent;
    for (int k = 0; k < 4; ++k) {
        cycle(k);
        sent.push_back(channelsOf(k));
        ASSERT_TRUE(reader->waitForFrames(sent.size(), 5s)) << "frame " << k;
    }
    EXPECT_EQ(reader->frames(), sent);

    // Killed mid-run: the cycle plays on at its pace; the output notices at a send.
    olad.stop();
    int k = 4;
    while (output.link() == OlaOutput::Link::Sending && k < 250) {
        cycle(k++);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(output.link(), OlaOutput::Link::NotRunning);
    for (int i = 0; i < 10; ++i) {
        cycle(k++);
        std::this_thread::sleep_for(20ms);
    }
    const Channels newestWhileAway = channelsOf(k - 1);

    ASSERT_EQ(startPatchedDaemon(olad), "");
    reader = std::make_unique<OlaUniverseReader>();
    ASSERT_TRUE(reader->open(1, 5s));
    ASSERT_TRUE(Eventually([&] { return output.link() == OlaOutput::Link::Sending; }));
    sent.clear();
    for (int j = 100; j < 104; ++j) {
        cycle(j);
        sent.push_back(channelsOf(j));
        ASSERT_TRUE(Eventually([&] {
            const auto frames = reader->frames();
            return !frames.empty() && frames.back() == sent.back();
        })) << "frame "
            << j;
    }
    // Whether the newest frame of the outage reached the reader depends on which of the two
    // connected first; after it, every frame as sent.
    std::vector<Channels> received = reader->frames();
    if (!received.empty() && received.front() == newestWhileAway)
        received.erase(received.begin());
    EXPECT_EQ(received, sent);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "OLA universe 1: the connection to olad was lost; still trying",
                               "OLA universe 1: sending to olad again",
                           }));
    std::printf("the longest cycle while olad was killed and restarted: %.3f ms\n", worstCycleMs);
    EXPECT_LT(worstCycleMs, 10.0);
}

TEST(OlaOutputReceiver, ReadsBackTheShowsFramesAcrossARestartOfOlad) {
    test::InOwnNetworkNamespace(showSendsThroughOla);
}

// "cycle interval   min   19.974  median   20.005  p99   20.015  max   20.018": the max.
double worstInterval(const std::string& out) {
    const auto line = out.find("cycle interval");
    const auto max = line == std::string::npos ? line : out.find("max", line);
    return max == std::string::npos ? -1 : std::stod(out.substr(max + 3));
}

void runSendsThroughOla() {
    ASSERT_EQ(std::system("ip link set lo up"), 0);
    const TestFolder scratch;
    const fs::path& folder = scratch.path;
    OlaDaemon olad(folder / "olad");
    ASSERT_EQ(startPatchedDaemon(olad), "");
    // A project whose Submaster holds channel 1 at 200.
    const std::string project = (folder / "show.tvl").string();
    ASSERT_TRUE(tarvolin::testing::saveSubmasterProject(project));
    auto arrives = [](const OlaUniverseReader& reader) {
        return reader.waitForFrames(10, 5s) && reader.frames().back().at(0) == 200;
    };

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int code = -1;
    std::thread run([&] {
        code = cli::commandRun({"--ola", "1", "--seconds", "4", "--home",
                                (folder / "home").string(), "--project", project});
    });
    bool before = false, after = false;
    {
        OlaUniverseReader reader;
        before = reader.open(1, 5s) && arrives(reader);
    }
    olad.stop();
    std::this_thread::sleep_for(300ms);  // the run goes on without the daemon
    const std::string restarted = startPatchedDaemon(olad);
    if (restarted.empty()) {
        OlaUniverseReader reader;
        after = reader.open(1, 5s) && arrives(reader);
    }
    run.join();
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(restarted, "");
    EXPECT_TRUE(before) << err;
    EXPECT_TRUE(after) << "no frames after olad restarted\n" << err;
    EXPECT_EQ(code, cli::kExitOk) << err;
    const std::string lost = "tarvolin-cli: OLA universe 1: the connection to olad was lost";
    const std::string again = "tarvolin-cli: OLA universe 1: sending to olad again";
    EXPECT_NE(err.find(lost), std::string::npos) << err;
    EXPECT_NE(err.find(again), std::string::npos) << err;
    EXPECT_EQ(err.find(lost), err.rfind(lost)) << "said more than once:\n" << err;
    const double worst = worstInterval(out);
    std::printf("the run's longest cycle interval across the restart: %.3f ms\n%s", worst,
                out.c_str());
    EXPECT_GT(worst, 0) << out;
    EXPECT_LT(worst, 30.0) << out;
}

TEST(OlaOutputReceiver, TarvolinCliRunSendsAgainAfterOladRestarts) {
    test::InOwnNetworkNamespace(runSendsThroughOla);
}

}  // namespace
}  // namespace tarvolin
