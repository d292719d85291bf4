// The desktop program's grant (RealtimeKit, here a recording fake) reaches the capture as well as
// the cycle, and once the show runs the Info Bar and the statistics log say how both threads are
// scheduled.
#include <gtest/gtest.h>

#include <string>

#include "platform/fakes/recording_realtime_grant.h"
#include "ui/info_bar.h"
#include "ui/support/runtime_fixture.h"

namespace tarvolin::testing {
namespace {

class RealtimeWiringTest : public RuntimeFixture {
protected:
    RecordingRealtimeGrant grant;
};

TEST_F(RealtimeWiringTest, TheCaptureGetsTheGrantAndTheInfoBarSaysHowItIsScheduled) {
    DesktopOptions options = fixtureOptions();
    options.realtime = &grant;
    options.startTimer = true;
    startRuntime({}, options);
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
