// How the cycle's thread says it is scheduled, and the timer asking RealtimeKit (here a fake)
// only when it cannot raise itself.
#include "platform/thread_scheduling.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <thread>

#include "platform/periodic_timer.h"

namespace tarvolin {
namespace {

TEST(ThreadScheduling, SaysWhichSchedulingTheCycleGotAndWhyNot) {
    using Kind = ThreadScheduling::Kind;
    EXPECT_EQ((ThreadScheduling{Kind::RealTime, 11, ""}.text()), "real-time (priority 11)");
    EXPECT_EQ((ThreadScheduling{Kind::RealtimeKit, 11, ""}.text()),
              "real-time (priority 11, RealtimeKit)");
    EXPECT_EQ((ThreadScheduling{Kind::Normal, 0, "RealtimeKit is not running"}.text()),
              "normal (no real-time: RealtimeKit is not running)");
}

class FakeGrant final : public RealtimeGrant {
public:
    bool makeThreadRealtime(pid_t tid, int priority, int& granted, std::string& reason) override {
        askedFor = tid;
        askedFrom = gettid();
        if (!grant) {
            reason = "RealtimeKit refused: no";
            return false;
        }
        granted = priority - 1;
        return true;
    }
    bool grant = true;
    pid_t askedFor = 0, askedFrom = 0;
};

struct GrantCase {
    bool grant;
    const char* expected;
};

// ctest names each case after its printed parameter; GoogleTest's default would print the
// struct's bytes, pointer and padding included, which change from build to build.
void PrintTo(const GrantCase& c, std::ostream* out) {
    *out << (c.grant ? "Granted" : "Refused");
}

class TimerGrantTest : public ::testing::TestWithParam<GrantCase> {};

TEST_P(TimerGrantTest, AUserWithoutTheRightAsksTheGrantForTheTimerThread) {
    rlimit limit{};
    getrlimit(RLIMIT_RTPRIO, &limit);
    if (geteuid() == 0 || limit.rlim_cur != 0)
        GTEST_SKIP() << "the timer thread may raise itself here";
    FakeGrant grant;
    grant.grant = GetParam().grant;
    std::atomic<pid_t> timerThread{0};
    PeriodicTimer timer;
    timer.setRealtimeGrant(&grant);
    ASSERT_TRUE(timer.start(5, [&] { timerThread.store(gettid()); }));
    // The answer is in before start() returns.
    EXPECT_EQ(timer.scheduling().text(), GetParam().expected);
    EXPECT_EQ(timer.realTime(), GetParam().grant);
    while (timerThread.load() == 0)
        std::this_thread::yield();
    timer.stop();
    EXPECT_EQ(grant.askedFor, timerThread.load());
    EXPECT_EQ(grant.askedFrom, gettid());  // never the timer thread itself
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TimerGrantTest,
    ::testing::Values(GrantCase{true, "real-time (priority 10, RealtimeKit)"},
                      GrantCase{false,
                                "normal (no real-time: RLIMIT_RTPRIO is 0 for this user; "
                                "RealtimeKit refused: no)"}));

TEST(PeriodicTimer, SaysHowItsThreadIsScheduled) {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(5, [] {}));
    const ThreadScheduling s = timer.scheduling();
    EXPECT_EQ(s.realTime(), timer.realTime());
    EXPECT_EQ(s.realTime(), s.reason.empty()) << s.text();
    timer.stop();
}

}  // namespace
}  // namespace tarvolin
