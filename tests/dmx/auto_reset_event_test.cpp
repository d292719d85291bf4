// The wake-up the cycle sets for OUT 2's thread (and the OLA output's): one waiter through per
// set, sets while nobody waits collapse into one, a time-out ends a wait, and no set is lost
// between two threads however they interleave.
#include "dmx/auto_reset_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

TEST(AutoResetEvent, SetsWhileNobodyWaitsCollapseIntoOne) {
    AutoResetEvent event;
    EXPECT_FALSE(event.waitFor(0ms));
    event.set();
    event.set();
    EXPECT_TRUE(event.waitFor(0ms));
    EXPECT_FALSE(event.waitFor(1ms)) << "the second set was merged into the first";
    event.set();
    event.wait();
    EXPECT_FALSE(event.waitFor(0ms));
}

// Ping-pong between two threads: a set lost between the waiter's look and its sleep would leave
// both waiting, and the bounded waits would then fail.
TEST(AutoResetEvent, NoSetIsLostBetweenTwoThreads) {
    AutoResetEvent ping, pong;
    std::atomic<int> lost{0};
    constexpr int kRounds = 20000;
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!ping.waitFor(5s))
                ++lost;
            pong.set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ping.set();
        if (!pong.waitFor(5s))
            ++lost;
    }
    other.join();
    EXPECT_EQ(lost.load(), 0);
}

}  // namespace
}  // namespace tarvolin
