// The desktop program sends to the OLA outputs kept in the settings file, over the connector its
// devices bring, and the Network Output listing says how each fares: the runtime is built as the
// program builds it, with a daemon in memory for olad.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dmx/live_network_outputs.h"
#include "dmx/network_settings.h"
#include "engine/processing_tick.h"
#include "persistence/config_file.h"
#include "persistence/settings_file.h"
#include "platform/fakes/fake_ola_daemon.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "ui/desktop_runtime.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/runtime_fixture.h"

namespace tarvolin::testing {
namespace {

using namespace std::chrono_literals;

class OlaOutputDesktopTest : public RuntimeFixture {
protected:
    void start(const std::string& keptLine) {
        NetworkSettings kept;
        NetworkOutputConfig config;
        ASSERT_EQ(ParseNetworkOutput(keptLine, config), "");
        kept.outputs.push_back(config);
        SettingsFile settings;
        StoreNetworkSettings(settings, kept);
        ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));
        RuntimeDevices devices;
        devices.ola = daemon.connector();
        startRuntime(std::move(devices));
    }
    // The listing's words for the one output, once they are `text` (or after 5 s).
    std::string statusOnce(const std::string& text) {
        std::string now;
        for (int i = 0; i < 500; ++i) {
            const auto status = window->liveShow().liveNetworkOutputs().status();
            now = status.empty() ? "" : status[0].text;
            if (now == text)
                break;
            std::this_thread::sleep_for(10ms);
        }
        return now;
    }
    void cycle(int k) {
        EngineState& state = window->engineState();
        state.holdState.store(2);  // the held frame goes out every cycle
        for (int i = 0; i < kDmxChannels; ++i)
            state.holdUniverse[i] = static_cast<std::uint8_t>(i + k);
        clock.advanceMs(state.periodMs.load());
        ProcessingTick(state, window->liveShow().environment());
        QApplication::processEvents();
    }

    FakeOlaDaemon daemon;
};

TEST_F(OlaOutputDesktopTest, AKeptOlaOutputReceivesTheCyclesFramesAndIsListed) {
    start("ola 2 10 3");
    EXPECT_EQ(statusOnce("Connected to olad"), "Connected to olad");
    cycle(0);
    ASSERT_TRUE(daemon.waitForFrames(1, 5s));
    cycle(1);
    ASSERT_TRUE(daemon.waitForFrames(2, 5s));
    const std::vector<FakeOlaDaemon::Frame> frames = daemon.frames();
    EXPECT_EQ(frames[0].universe, 2u);
    EXPECT_EQ(frames[0].channels, (std::vector<std::uint8_t>{9, 10, 11}));
    EXPECT_EQ(frames[1].channels, (std::vector<std::uint8_t>{10, 11, 12}));
    EXPECT_EQ(statusOnce("Sending to olad universe 2"), "Sending to olad universe 2");

    daemon.stop();
    cycle(2);
    EXPECT_EQ(statusOnce("OLA is not running (the test's daemon is stopped); trying again"),
              "OLA is not running (the test's daemon is stopped); trying again");
}

}  // namespace
}  // namespace tarvolin::testing
