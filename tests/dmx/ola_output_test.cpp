// The OLA output over a daemon in memory: the cycle leaves frames and never waits, the output's
// thread hands the newest one to the daemon, connects again after the daemon went away (saying
// so once per outage) and gives the universe the show's present state as soon as it is back.
#include "dmx/ola_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dmx/network_settings.h"
#include "engine/processing_tick.h"
#include "engine/show.h"
#include "persistence/settings_file.h"
#include "platform/fakes/fake_ola_daemon.h"
#include "platform/manual_clock.h"
#include "support/thread_log.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

using test::Eventually;
using test::LogLines;

DmxUniverse frameNumber(int k) {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i * 7 + k * 31 + 1);
    return f;
}

// The channels an output with this window sends of frame `k`.
std::vector<std::uint8_t> windowOf(int k, int first, int count) {
    const DmxUniverse f = frameNumber(k);
    return {f.begin() + (first - 1), f.begin() + (first - 1 + count)};
}

NetworkOutputConfig olaConfig(const std::string& line) {
    NetworkOutputConfig config;
    EXPECT_EQ(ParseNetworkOutput(line, config), "") << line;
    return config;
}

class OlaOutputTest : public ::testing::Test {
protected:
    // An output of universe 5 sending channels 3..6, trying again every 2 ms.
    void start() {
        output = std::make_unique<OlaOutput>(olaConfig("ola 5 3 4"), daemon.connector()(),
                                             log.sink(), 2ms);
        output->start();
    }
    bool sending() {
        return Eventually([&] { return output->link() == OlaOutput::Link::Sending; });
    }
    bool notRunning() {
        return Eventually([&] { return output->link() == OlaOutput::Link::NotRunning; });
    }
    std::vector<std::vector<std::uint8_t>> received() const {
        std::vector<std::vector<std::uint8_t>> channels;
        for (const FakeOlaDaemon::Frame& f : daemon.frames()) {
            EXPECT_EQ(f.universe, 5u);
            channels.push_back(f.channels);
        }
        return channels;
    }

    FakeOlaDaemon daemon;
    LogLines log;
    std::unique_ptr<OlaOutput> output;
};

TEST_F(OlaOutputTest, HandsEachFrameItsWindowInOrder) {
    start();
    ASSERT_TRUE(sending());
    for (int k = 0; k < 3; ++k) {
        output->send(frameNumber(k));
        ASSERT_TRUE(daemon.waitForFrames(static_cast<std::size_t>(k + 1), 5s)) << "frame " << k;
    }
    EXPECT_EQ(received(), (std::vector{windowOf(0, 3, 4), windowOf(1, 3, 4), windowOf(2, 3, 4)}));
    EXPECT_TRUE(Eventually([&] { return output->framesSent() == 3; }));
    EXPECT_EQ(output->problem(), "");
    EXPECT_TRUE(log.lines().empty());
}

// A daemon that stops reading holds the output's thread, never the cycle: the frames sent
// meanwhile replace each other and the newest one follows when the daemon reads again.
TEST_F(OlaOutputTest, TheCycleNeverWaitsForADaemonThatStoppedReading) {
    start();
    ASSERT_TRUE(sending());
    daemon.holdSends(true);
    output->send(frameNumber(0));
    ASSERT_TRUE(daemon.waitForHeldSend(5s));
    for (int k = 1; k <= 50; ++k)
        output->send(frameNumber(k));  // returns at once while the daemon holds the thread
    daemon.holdSends(false);
    ASSERT_TRUE(daemon.waitForFrames(2, 5s));
    std::this_thread::sleep_for(20ms);  // nothing else is on its way
    EXPECT_EQ(received(), (std::vector{windowOf(0, 3, 4), windowOf(50, 3, 4)}));
}

TEST_F(OlaOutputTest, ConnectsAgainWhenTheDaemonComesBackAndSaysSoOncePerOutage) {
    daemon.stop();  // not started yet when the show starts
    start();
    ASSERT_TRUE(daemon.waitForConnectAttempts(5, 5s));
    EXPECT_EQ(output->link(), OlaOutput::Link::NotRunning);
    EXPECT_EQ(output->problem(), "OLA is not running (the test's daemon is stopped)");
    output->send(frameNumber(0));
    daemon.start();
    ASSERT_TRUE(sending());
    // The universe gets the present state at once, without waiting for the next frame.
    ASSERT_TRUE(daemon.waitForFrames(1, 5s));

    daemon.stop();  // restarted: the open connection breaks
    output->send(frameNumber(1));
    ASSERT_TRUE(notRunning());
    // The window shows why it cannot send now: the lost connection, then the daemon's absence.
    EXPECT_TRUE(Eventually([&] {
        return output->problem() == "OLA is not running (the test's daemon is stopped)";
    })) << output->problem();
    const int attempts = daemon.connectAttempts();
    for (int k = 2; k <= 4; ++k)
        output->send(frameNumber(k));
    ASSERT_TRUE(daemon.waitForConnectAttempts(attempts + 5, 5s));
    EXPECT_EQ(daemon.frames().size(), 1u);
    daemon.start();
    ASSERT_TRUE(sending());
    ASSERT_TRUE(daemon.waitForFrames(2, 5s));
    output->send(frameNumber(5));
    ASSERT_TRUE(daemon.waitForFrames(3, 5s));

    // Frame 1 went to the broken connection; the newest of those sent while away follows.
    EXPECT_EQ(received(), (std::vector{windowOf(0, 3, 4), windowOf(4, 3, 4), windowOf(5, 3, 4)}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "OLA universe 5: OLA is not running (the test's daemon is stopped); "
                               "still trying",
                               "OLA universe 5: sending to olad again",
                               "OLA universe 5: the connection to olad was lost; still trying",
                               "OLA universe 5: sending to olad again",
                           }));
    EXPECT_EQ(output->problem(), "");
    EXPECT_EQ(daemon.connections(), 2);
}

TEST_F(OlaOutputTest, StopEndsTheThreadWhileTheDaemonIsAway) {
    daemon.stop();
    start();
    ASSERT_TRUE(daemon.waitForConnectAttempts(2, 5s));
    output->stop();
    const int attempts = daemon.connectAttempts();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(daemon.connectAttempts(), attempts);
}

// A program without OLA refuses its outputs instead of reading them as something else.
TEST(OlaOutputs, AreRefusedWithoutAConnector) {
    NetworkOutputs outputs;
    LogLines log;
    EXPECT_EQ(outputs.add(olaConfig("ola 1"), log.sink()),
              "OLA universe 1: this program cannot send to OLA");
    EXPECT_TRUE(outputs.empty());
    EXPECT_EQ(log.lines().size(), 1u);
}

// An OLA output kept in the settings file reaches the daemon through the show, from the cycle,
// as the programs assemble it.
TEST(OlaOutputs, AKeptOutputSendsTheCyclesFramesThroughTheShow) {
    char pattern[] = "/tmp/tarvolin-ola-show-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    {
        SettingsFile settings;
        NetworkSettings kept;
        kept.outputs = {olaConfig("ola 2 10 3")};
        StoreNetworkSettings(settings, kept);
        ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));
    }
    FakeOlaDaemon daemon;
    ManualClock clock;
    ShowDevices devices;
    devices.ola = daemon.connector();
    {
        Show show(clock, folder, devices);
        LogLines log;
        show.openNetworkOutputs({}, true, log.sink());
        ASSERT_NE(show.networkOutputs(), nullptr);
        ASSERT_EQ(show.networkOutputs()->olaOutputs().size(), 1u);
        const OlaOutput& output = *show.networkOutputs()->olaOutputs()[0];
        ASSERT_TRUE(Eventually([&] { return output.link() == OlaOutput::Link::Sending; }));

        EngineState& state = show.state();
        state.periodMs.store(20);
        state.holdState.store(2);  // the held frame goes out every cycle
        for (int k = 0; k < 2; ++k) {
            state.holdUniverse = frameNumber(k);
            clock.advanceMs(20);
            ProcessingTick(state, show.environment());
            ASSERT_TRUE(daemon.waitForFrames(static_cast<std::size_t>(k + 1), 5s)) << k;
        }
        const std::vector<FakeOlaDaemon::Frame> frames = daemon.frames();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].universe, 2u);
        EXPECT_EQ(frames[0].channels, windowOf(0, 10, 3));
        EXPECT_EQ(frames[1].channels, windowOf(1, 10, 3));
        EXPECT_TRUE(log.lines().empty());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace tarvolin
