// How the cycle's thread says it is scheduled, and the timer asking RealtimeKit (here a fake)
// only when it cannot raise itself.
#include "platform/thread_scheduling.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

#include "common/without_realtime_right.h"
#include "platform/periodic_timer.h"

namespace tarvolin {
namespace {

// The reason appears only in the normal case, where it takes the place of the priority.
TEST(ThreadScheduling, SaysWhichSchedulingTheCycleGotAndWhyNot) {
    using Kind = ThreadScheduling::Kind;
    EXPECT_EQ((ThreadScheduling{Kind::RealTime, 11, ""}.text()), "real-time (priority 11)");
    EXPECT_EQ((ThreadScheduling{Kind::RealtimeKit, 11, ""}.text()),
              "real-time (priority 11, RealtimeKit)");
    EXPECT_EQ((ThreadScheduling{Kind::Normal, 0, "RealtimeKit is not running"}.text()),
              "normal (no real-time: RealtimeKit is not running)");
}

// Stands in for RealtimeKit: it notes which thread the request is for and which thread makes it,
// then grants or refuses as `grant` says.
class FakeGrant final : public RealtimeGrant {
public:
    bool makeThreadRealtime(pid_t tid, int priority, int& granted, std::string& reason) override {
        askedFor = tid;
        askedFrom = gettid();
        if (!grant) {
            reason = "RealtimeKit refused: no";
            return false;
        }
        // Grants one less than requested, so a timer reporting its own request instead of the
        // answer would show 11 where 10 is expected.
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
    FakeGrant grant;
    grant.grant = GetParam().grant;
    std::atomic<pid_t> timerThread{0};
    PeriodicTimer timer;
    timer.setRealtimeGrant(&grant);
    pid_t starter = 0;
    ThreadScheduling scheduling;
    bool realTime = false;
    // Started by a thread without the right, so that the timer thread cannot raise itself even
    // when the tests run as root.
    ASSERT_TRUE(testing::runWithoutRealtimeRight([&] {
        starter = gettid();
        ASSERT_TRUE(timer.start(5, [&] { timerThread.store(gettid()); }));
        // The answer is in before start() returns.
        scheduling = timer.scheduling();
        realTime = timer.realTime();
    })) << "cannot take the right to real time from a thread here";
    EXPECT_EQ(scheduling.text(), GetParam().expected);
    EXPECT_EQ(realTime, GetParam().grant);
    while (timerThread.load() == 0)
        std::this_thread::yield();
    timer.stop();
    EXPECT_EQ(grant.askedFor, timerThread.load());
    EXPECT_EQ(grant.askedFrom, starter);  // never the timer thread itself
}

// When refused, the text joins both reasons: why the thread could not raise itself, then what the
// grant answered.
INSTANTIATE_TEST_SUITE_P(
    Answers, TimerGrantTest,
    ::testing::Values(GrantCase{true, "real-time (priority 10, RealtimeKit)"},
                      GrantCase{false,
                                "normal (no real-time: RLIMIT_RTPRIO is 0 for this user; "
                                "RealtimeKit refused: no)"}));

// A grant that takes its time, as RealtimeKit does while it asks polkit, and notes whether the
// timer ticked meanwhile.
class SlowGrant final : public RealtimeGrant {
public:
    bool makeThreadRealtime(pid_t, int priority, int& granted, std::string&) override {
        const int before = ticks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ticksWhileAsked = ticks.load() - before;
        granted = priority;
        return true;
    }
    std::atomic<int> ticks{0};
    int ticksWhileAsked = -1;
};

// Cycles before the answer would run at normal priority, late on a busy machine. Run in a child
// process as a user without the right (nobody), so that the timer thread cannot raise itself
// and the grant is asked also when the tests run as root.
TEST(PeriodicTimer, TheFirstTickWaitsForTheGrantsAnswer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_RTPRIO, &none);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        SlowGrant grant;
        PeriodicTimer timer;
        timer.setRealtimeGrant(&grant);
        if (!timer.start(5, [&] { grant.ticks.fetch_add(1); }))
            _exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        timer.stop();
        // Ticks after the answer, none while it was awaited.
        _exit(grant.ticksWhileAsked == 0 && grant.ticks.load() > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: ticked while the grant was asked (or never)";
}

TEST(PeriodicTimer, SaysHowItsThreadIsScheduled) {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(5, [] {}));
    const ThreadScheduling s = timer.scheduling();
    EXPECT_EQ(s.realTime(), timer.realTime());
    // Which scheduling the thread gets depends on the machine, so only the agreement is checked: a
    // reason is present exactly when the thread is not real-time.
    EXPECT_EQ(s.realTime(), s.reason.empty()) << s.text();
    timer.stop();
}

}  // namespace
}  // namespace tarvolin
