// The capture threads get real time as the cycle does, just below it: the thread raises itself
// where it may (root, a limits rule), else the thread that opened the capture asks the grant
// (RealtimeKit, here a recording fake) for the capture thread — never the capture thread itself,
// which must not wait for a reply. Both ways the program records from a sound server: its own
// stream (whose thread is the client library's) and ALSA's sound-server device. `tarvolin-cli run`
// says which scheduling the capture got beside the cycle's.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "audio/support/test_sound_server.h"
#include "cli_args.h"
#include "common/cli_command.h"
#include "common/without_realtime_right.h"
#include "platform/adapters/alsa_sound.h"
#include "platform/adapters/pulse_sound.h"
#include "platform/fakes/recording_realtime_grant.h"
#include "platform/thread_scheduling.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

// Notes the thread the samples come from.
class ThreadNotingSink final : public CaptureSink {
public:
    void onSamples(const std::int16_t*, int) override {
        if (thread.load() == 0)
            thread.store(gettid());
    }
    // Waits for the first samples; 0 when none came.
    pid_t waitForThread() const {
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (thread.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return thread.load();
    }
    std::atomic<pid_t> thread{0};
};

// Whether this process may raise a thread to kCaptureRealtimePriority by itself.
bool mayRaiseItself() {
    rlimit limit{};
    getrlimit(RLIMIT_RTPRIO, &limit);
    return geteuid() == 0 || limit.rlim_cur >= static_cast<rlim_t>(kCaptureRealtimePriority);
}

// One way of recording, started with a grant.
struct CapturePath {
    const char* name;
    std::function<std::string(CaptureSink*, RealtimeGrant*, ThreadScheduling&)> start;
    std::function<void()> stop;
};

class CaptureScheduling : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_TEST_SOUND_SERVER(); }

    std::vector<CapturePath> paths() {
        return {
            {"sound server stream",
             [this](CaptureSink* sink, RealtimeGrant* grant, ThreadScheduling& scheduling) {
                 pulse.setRealtimeGrant(grant);
                 std::string error = pulse.start("ci_sink.monitor", sink);
                 scheduling = pulse.scheduling();
                 return error;
             },
             [this] { pulse.stop(); }},
            {"ALSA",
             [this](CaptureSink* sink, RealtimeGrant* grant, ThreadScheduling& scheduling) {
                 alsa.setRealtimeGrant(grant);
                 std::string error = alsa.start("pulse:ci_sink.monitor", sink);
                 scheduling = alsa.scheduling();
                 return error;
             },
             [this] { alsa.stop(); }},
        };
    }

    PulseCapture pulse;
    AlsaCapture alsa;
};

TEST_F(CaptureScheduling, WithoutTheRightTheOpeningThreadAsksTheGrantForTheCaptureThread) {
    struct Answer {
        bool grants;
        std::string expected;
    };
    const Answer answers[] = {
        {true, "real-time (priority 10, RealtimeKit)"},
        {false, std::string("normal (no real-time: RLIMIT_RTPRIO is 0 for this user; ") +
                    RecordingRealtimeGrant::kRefusal + ")"},
    };
    for (const CapturePath& path : paths()) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(path.name) + (answer.grants ? ", granted" : ", refused"));
            RecordingRealtimeGrant grant(answer.grants);
            ThreadNotingSink sink;
            std::string error;
            ThreadScheduling scheduling;
            pid_t opener = 0;
            ASSERT_TRUE(testing::runWithoutRealtimeRight([&] {
                opener = gettid();
                error = path.start(&sink, &grant, scheduling);
            })) << "cannot take the right to real time from a thread here";
            ASSERT_EQ(error, "");
            const pid_t captureThread = sink.waitForThread();
            path.stop();
            ASSERT_NE(captureThread, 0) << "no samples arrived";
            EXPECT_EQ(scheduling.text(), answer.expected);
            EXPECT_EQ(grant.requests.load(), 1);
            EXPECT_EQ(grant.askedFor.load(), captureThread);
            EXPECT_EQ(grant.askedFrom.load(), opener);  // never the capture thread itself
            EXPECT_EQ(grant.askedPriority.load(), kCaptureRealtimePriority);
        }
    }
}

TEST_F(CaptureScheduling, WithTheRightTheCaptureThreadRaisesItselfJustBelowTheCycle) {
    if (!mayRaiseItself())
        GTEST_SKIP() << "no right to real-time scheduling here";
    static_assert(kCaptureRealtimePriority == kCycleRealtimePriority - 1);
    for (const CapturePath& path : paths()) {
        SCOPED_TRACE(path.name);
        RecordingRealtimeGrant grant;
        ThreadNotingSink sink;
        ThreadScheduling scheduling;
        ASSERT_EQ(path.start(&sink, &grant, scheduling), "");
        const pid_t captureThread = sink.waitForThread();
        ASSERT_NE(captureThread, 0) << "no samples arrived";
        sched_param param{};
        const int policy = sched_getscheduler(captureThread);
        sched_getparam(captureThread, &param);
        path.stop();
        EXPECT_EQ(scheduling.text(), "real-time (priority 10)");
        EXPECT_EQ(policy, SCHED_FIFO);
        EXPECT_EQ(param.sched_priority, kCaptureRealtimePriority);
        EXPECT_EQ(grant.requests.load(), 0);
    }
}

// The run's summary names the capture's scheduling under the cycle's.
TEST_F(CaptureScheduling, RunSaysHowTheCaptureIsScheduled) {
    struct Case {
        cli::Args card;
        std::string expected;  // "" : whatever this machine grants, as long as it is said
    };
    const Case cases[] = {
        {{}, "Capture: normal (no real-time: no sound input open)\n"},
        {{"--card", "0"}, mayRaiseItself() ? "Capture: real-time (priority 10)\n" : ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.empty() ? "no card" : "card 0");
        testing::ScratchFolder home;
        cli::Args args{"--seconds", "1", "--home", home.path()};
        args.insert(args.end(), c.card.begin(), c.card.end());
        const auto [code, out, err] = testing::runCapturingOutput(cli::commandRun, args);
        ASSERT_EQ(code, cli::kExitOk) << err;
        const std::size_t cycle = out.find("\nCycle: ");
        const std::size_t capture = out.find("\nCapture: ");
        ASSERT_NE(capture, std::string::npos) << out;
        EXPECT_GT(capture, cycle) << out;
        if (!c.expected.empty()) {
            EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        }
    }
}

}  // namespace
}  // namespace tarvolin
