#include "engine/message_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tarvolin {
namespace {

// Records the messages it handles; a send of 0x510 answers 1 for "good.tvl".
class RecordingHandler final : public MessageHandler {
public:
    std::intptr_t handleMessage(const Message& m) override {
        ids.push_back(m.id);
        texts.push_back(m.text);
        handlerThread = std::this_thread::get_id();
        if (m.id == kMsgOpenProject)
            return m.text == "good.tvl" ? 1 : 0;
        if (m.id == kMsgDmxFrame)
            return static_cast<const std::uint8_t*>(m.data)[0];
        return 0;
    }
    std::vector<std::uint32_t> ids;
    std::vector<std::string> texts;
    std::thread::id handlerThread;
};

TEST(MessageBus, PostQueuesUntilTheReceiverServesThemInOrder) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    EXPECT_TRUE(bus.post({kMsgFailure, 1, -4, {}, nullptr}));
    EXPECT_TRUE(bus.post({kMsgCaptureError, 0, 0, "device gone", nullptr}));
    EXPECT_TRUE(handler.ids.empty());
    EXPECT_EQ(bus.processPending(), 2u);
    EXPECT_EQ(handler.ids, (std::vector<std::uint32_t>{kMsgFailure, kMsgCaptureError}));
    EXPECT_EQ(handler.texts[1], "device gone");
}

TEST(MessageBus, WaitingCycleDoneMessagesMerge) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(bus.post({kMsgCycleDone, 0, 0, {}, nullptr}));
    bus.post({kMsgFailure, 3, 0, {}, nullptr});
    EXPECT_EQ(bus.processPending(), 2u);
    bus.post({kMsgCycleDone, 0, 0, {}, nullptr});  // a new one after the first was handled
    EXPECT_EQ(bus.processPending(), 1u);
}

TEST(MessageBus, FullQueueRefusesPostsButKeepsWhatItHas) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    for (std::size_t i = 0; i < QueuedMessageBus::kCapacity; ++i) {
        ASSERT_TRUE(bus.post({kMsgFailure, static_cast<std::intptr_t>(i), 0, {}, nullptr}));
    }
    EXPECT_FALSE(bus.post({kMsgFailure, 999, 0, {}, nullptr}));
    EXPECT_EQ(bus.processPending(), QueuedMessageBus::kCapacity);
    EXPECT_TRUE(bus.post({kMsgFailure, 0, 0, {}, nullptr}));
}

TEST(MessageBus, SendFromTheReceivingThreadRunsAtOnce) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    bus.post({kMsgFailure, 1, 0, {}, nullptr});
    EXPECT_EQ(bus.send({kMsgOpenProject, 0, 0, "good.tvl", nullptr}), 1);
    // Handled before the message posted earlier: a cycle driven on this thread cannot wait for
    // itself.
    EXPECT_EQ(handler.ids, (std::vector<std::uint32_t>{kMsgOpenProject}));
    EXPECT_EQ(bus.pending(), 1u);
}

TEST(MessageBus, SendFromAnotherThreadWaitsForTheHandlerOnTheReceiver) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    std::atomic<bool> returned{false};
    std::intptr_t good = -1, bad = -1, frameResult = -1;
    std::thread sender([&] {
        const std::uint8_t frame[512] = {42};
        good = bus.send({kMsgOpenProject, 0, 0, "good.tvl", nullptr});
        bad = bus.send({kMsgOpenProject, 0, 0, "missing.tvl", nullptr});
        frameResult = bus.send({kMsgDmxFrame, 0, 512, {}, frame});
        returned.store(true);
    });
    // The sender cannot return before this thread handled all three sends.
    std::size_t handled = 0;
    while (handled < 3)
        handled += bus.waitAndProcess(1000);
    sender.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(good, 1);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(frameResult, 42);
    EXPECT_EQ(handler.handlerThread, std::this_thread::get_id());
}

TEST(MessageBus, ShutDownAndCancelReleaseWaitingSenders) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    std::intptr_t first = -1, second = -1;
    std::thread a([&] { first = bus.send({kMsgOpenProject, 0, 0, "good.tvl", nullptr}); });
    while (bus.pending() == 0)
        std::this_thread::yield();
    bus.cancelPendingSends();
    a.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(bus.processPending(), 0u);  // the cancelled message is never handled
    EXPECT_TRUE(handler.ids.empty());

    std::thread b([&] { second = bus.send({kMsgOpenProject, 0, 0, "good.tvl", nullptr}); });
    while (bus.pending() == 0)
        std::this_thread::yield();
    bus.shutDown();
    b.join();
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(bus.post({kMsgFailure, 1, 0, {}, nullptr}));
    EXPECT_EQ(bus.send({kMsgOpenProject, 0, 0, "good.tvl", nullptr}), 1);  // own thread: direct
}

TEST(MessageBus, ManyPostersAndSendersLoseNothing) {
    struct Counting final : MessageHandler {
        std::intptr_t handleMessage(const Message& m) override {
            if (m.id == kMsgFailure)
                ++posts;
            if (m.id == kMsgRequest)
                ++sends;
            return m.wParam + 1;
        }
        int posts = 0, sends = 0;
    } handler;
    QueuedMessageBus bus(handler);
    constexpr int kThreads = 4, kEach = 200;
    std::atomic<int> wrong{0}, refused{0}, done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                if (!bus.post({kMsgFailure, i, 0, {}, nullptr}))
                    ++refused;
                if (bus.send({kMsgRequest, t * 1000 + i, 0, {}, nullptr}) != t * 1000 + i + 1) {
                    ++wrong;
                }
            }
            ++done;
        });
    }
    while (done.load() < kThreads)
        bus.waitAndProcess(10);
    for (auto& th : threads)
        th.join();
    bus.processPending();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(handler.sends, kThreads * kEach);
    EXPECT_EQ(handler.posts + refused.load(), kThreads * kEach);
}

}  // namespace
}  // namespace tarvolin
