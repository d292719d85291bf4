// The desktop program's grant (RealtimeKit, here a recording fake) reaches the capture as well as
// the cycle, and once the show runs the Info Bar and the statistics log say how both threads are
// scheduled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "persistence/config_file.h"
#include "platform/fakes/recording_realtime_grant.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "ui/desktop_runtime.h"
#include "ui/info_bar.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

class RealtimeWiringTest : public DesktopFixture {
protected:
    void TearDown() override {
        if (window)
            window->shutDown();
        window.reset();
        runtime.reset();
        DesktopFixture::TearDown();
    }

    RecordingRealtimeGrant grant;
    std::unique_ptr<VirtualFtdiBus> ftdi;
    std::unique_ptr<ScriptedSoundDevices> sound;
    std::unique_ptr<DesktopRuntime> runtime;
};

TEST_F(RealtimeWiringTest, TheCaptureGetsTheGrantAndTheInfoBarSaysHowItIsScheduled) {
    writeFile("config.dat", SerializeConfig(ConfigData{}));
    ftdi = std::make_unique<VirtualFtdiBus>(clock, 1);
    sound = std::make_unique<ScriptedSoundDevices>(
        std::vector<ScriptedCard>{ScriptedCard{"System default mixer", std::nullopt, 0, ""}});
    RuntimeDevices devices;
    devices.sound = sound.get();
    devices.ftdi = ftdi.get();
    runtime = std::make_unique<DesktopRuntime>(clock, folder, "", devices);
    DesktopOptions options = fixtureOptions();
    options.realtime = &grant;
    options.startTimer = true;
    startWindowOver(*runtime, options);
    EXPECT_EQ(sound->realtimeGrant(), &grant) << "the capture would never ask RealtimeKit";

    sound->setCaptureScheduling({ThreadScheduling::Kind::RealtimeKit, 10, ""});
    window->onRun();
    ASSERT_NE(window->infoBar(), nullptr);
    const std::string text = window->infoBar()->schedulingText().toStdString();
    EXPECT_NE(text.find("Cycle: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nCapture: real-time (priority 10, RealtimeKit)"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace tarvolin::testing
