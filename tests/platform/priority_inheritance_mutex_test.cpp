// The lock the real-time cycle shares with threads of normal priority: a holder is lifted to the
// priority of the real-time thread that waits for it, so ordinary work cannot keep the cycle
// waiting by preempting the holder.
#include "platform/priority_inheritance_mutex.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace tarvolin {
namespace {

// The kernel's effective priority of a thread of this process (field 18 of its stat): 20 + nice
// for a normal thread, -1 - p for real-time priority p, including a priority lent by a waiter.
int effectivePriority(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces; the fields after it are plain.
    std::size_t at = text.rfind(')');
    if (at == std::string::npos)
        return 1000;
    int field = 2, priority = 1000;
    for (std::size_t i = at + 1; i < text.size() && field < 18; ++i)
        if (text[i] == ' ' && ++field == 18)
            std::sscanf(text.c_str() + i + 1, "%d", &priority);
    return priority;
}

TEST(PriorityInheritanceMutex, AHolderRunsAtThePriorityOfTheRealTimeThreadWaitingForIt) {
    constexpr int kCyclePriority = 10;
    PriorityInheritanceMutex mutex;
    std::atomic<pid_t> holderTid{0};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        std::lock_guard lock(mutex);
        holderTid.store(gettid());
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (holderTid.load() == 0)
        std::this_thread::yield();
    const int normal = effectivePriority(holderTid.load());

    std::atomic<int> raised{-1};  // 0: the waiter got real time, 1: it could not
    std::atomic<bool> locked{false};
    std::thread waiter([&] {
        sched_param param{};
        param.sched_priority = kCyclePriority;
        raised.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0 ? 0 : 1);
        if (raised.load() != 0)
            return;
        std::lock_guard lock(mutex);
        locked.store(true);
    });
    while (raised.load() < 0)
        std::this_thread::yield();
    int lent = normal;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (raised.load() == 0 && lent != -1 - kCyclePriority &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lent = effectivePriority(holderTid.load());
    }
    release.store(true);
    holder.join();
    waiter.join();
    if (raised.load() != 0)
        GTEST_SKIP() << "no right to real-time scheduling here";
    EXPECT_EQ(normal, 20) << "the holder is a normal thread";
    EXPECT_EQ(lent, -1 - kCyclePriority) << "the holder kept its own priority";
    EXPECT_TRUE(locked.load());
}

TEST(PriorityInheritanceMutex, LocksLikeAnyMutex) {
    PriorityInheritanceMutex mutex;
    ASSERT_TRUE(mutex.try_lock());
    std::thread other([&] { EXPECT_FALSE(mutex.try_lock()); });
    other.join();
    mutex.unlock();
    int counter = 0;
    auto add = [&] {
        for (int i = 0; i < 10000; ++i) {
            std::lock_guard lock(mutex);
            ++counter;
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace
}  // namespace tarvolin
