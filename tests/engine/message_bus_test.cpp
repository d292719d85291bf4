/*
 * Checks how messages pass from any thread to the one thread that serves the bus, here the test's
 * own. A post only queues its message, and the handler runs when that thread calls processPending
 * or waitAndProcess. A send returns the handler's answer: from the serving thread it calls the
 * handler directly, from another thread it blocks until the message is handled, cancelled or the
 * bus shuts down. The tests therefore have to keep serving the bus, or release the senders, before
 * they join a sending thread.
 */
#include "engine/message_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tarvolin {
namespace {

// Records the messages it handles; a send of OpenProject answers 1 for "good.tvl".
class RecordingHandler final : public MessageHandler {
public:
    // as<T>() gives null for a message of another kind, so the chain picks the one text that
    // exists or an empty string. Every message adds one entry to both lists, which keeps their
    // indexes in step.
    int handleMessage(const Message& m) override {
        ids.push_back(m.kind());
        const CaptureError* error = m.as<CaptureError>();
        const OpenProject* open = m.as<OpenProject>();
        texts.push_back(error ? error->text : open ? open->path : std::string());
        handlerThread = std::this_thread::get_id();
        if (open)
            return open->path == "good.tvl" ? 1 : 0;
        if (const DmxFrameReceived* frame = m.as<DmxFrameReceived>())
            return frame->frame[0];
        return 0;
    }
    std::vector<MessageKind> ids;
    std::vector<std::string> texts;
    std::thread::id handlerThread;
};

TEST(MessageBus, PostQueuesUntilTheReceiverServesThemInOrder) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    EXPECT_TRUE(bus.post({FailureReport{FailureKind::UsbWriteError, -4}}));
    EXPECT_TRUE(bus.post({CaptureError{"device gone"}}));
    EXPECT_TRUE(handler.ids.empty());
    EXPECT_EQ(bus.processPending(), 2u);
    EXPECT_EQ(handler.ids,
              (std::vector<MessageKind>{MessageKind::Failure, MessageKind::CaptureError}));
    EXPECT_EQ(handler.texts[1], "device gone");
}

TEST(MessageBus, WaitingCycleDoneMessagesMerge) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    // Each post reports success although the five become one waiting message; with the failure
    // report that makes the 2 handled below.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(bus.post({CycleDone{}}));
    bus.post({FailureReport{FailureKind::CycleStopped, 0}});
    EXPECT_EQ(bus.processPending(), 2u);
    bus.post({CycleDone{}});  // a new one after the first was handled
    EXPECT_EQ(bus.processPending(), 1u);
}

TEST(MessageBus, FullQueueRefusesPostsButKeepsWhatItHas) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    for (std::size_t i = 0; i < QueuedMessageBus::kCapacity; ++i) {
        // Failure reports do not merge, so each takes a place of its own until the queue is full.
        ASSERT_TRUE(bus.post({FailureReport{FailureKind::UsbWriteError, static_cast<int>(i)}}));
    }
    EXPECT_FALSE(bus.post({FailureReport{FailureKind::UsbWriteError, 999}}));
    EXPECT_EQ(bus.processPending(), QueuedMessageBus::kCapacity);
    EXPECT_TRUE(bus.post({FailureReport{FailureKind::UsbWriteError, 0}}));
}

TEST(MessageBus, SendFromTheReceivingThreadRunsAtOnce) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    bus.post({FailureReport{FailureKind::UsbWriteError, 0}});
    EXPECT_EQ(bus.send({OpenProject{"good.tvl"}}), 1);
    // Handled before the message posted earlier: a cycle driven on this thread cannot wait for
    // itself.
    EXPECT_EQ(handler.ids, (std::vector<MessageKind>{MessageKind::OpenProject}));
    EXPECT_EQ(bus.pending(), 1u);
}

TEST(MessageBus, SendFromAnotherThreadWaitsForTheHandlerOnTheReceiver) {
    RecordingHandler handler;
    QueuedMessageBus bus(handler);
    std::atomic<bool> returned{false};
    int good = -1, bad = -1, frameResult = -1;
    std::thread sender([&] {
        // The array lives on the sender's stack and stays valid while the handler reads it,
        // because send does not return before the answer. Its first byte, 42, comes back as the
        // result.
        const std::uint8_t frame[512] = {42};
        good = bus.send({OpenProject{"good.tvl"}});
        bad = bus.send({OpenProject{"missing.tvl"}});
        frameResult = bus.send({DmxFrameReceived{512, frame}});
        returned.store(true);
    });
    // The sender cannot return before this thread handled all three sends.
    std::size_t handled = 0;
    // Each send waits for its answer before the next is made, so the three messages arrive one at
    // a time and a single call cannot serve them all.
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
    int first = -1, second = -1;
    std::thread a([&] { first = bus.send({OpenProject{"good.tvl"}}); });
    // The send must be in the queue before the cancel. A cancel that came first would find
    // nothing, and the sender would then wait with nobody serving it, so the join would hang.
    while (bus.pending() == 0)
        std::this_thread::yield();
    bus.cancelPendingSends();
    a.join();
    // The handler would have answered 1 for this path, so 0 can only come from the cancel.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(bus.processPending(), 0u);  // the cancelled message is never handled
    EXPECT_TRUE(handler.ids.empty());

    std::thread b([&] { second = bus.send({OpenProject{"good.tvl"}}); });
    while (bus.pending() == 0)
        std::this_thread::yield();
    bus.shutDown();
    b.join();
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(bus.post({FailureReport{FailureKind::UsbWriteError, 0}}));
    EXPECT_EQ(bus.send({OpenProject{"good.tvl"}}), 1);  // own thread: direct
}

TEST(MessageBus, ManyPostersAndSendersLoseNothing) {
    struct Counting final : MessageHandler {
        int handleMessage(const Message& m) override {
            if (m.kind() == MessageKind::Failure)
                ++posts;
            if (m.kind() == MessageKind::Request)
                ++sends;
            // Answering value + 1 ties each answer to its own request, so a sender that got
            // another's answer would notice.
            return m.kind() == MessageKind::Request ? m.as<Request>()->value + 1 : 1;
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
                if (!bus.post({FailureReport{FailureKind::UsbWriteError, i}}))
                    ++refused;
                // With fewer than 1000 rounds per thread the values never repeat: thread 2 in
                // round 5 sends 2005 and expects 2006.
                if (bus.send({Request{RequestSelector::RefreshTarget, t * 1000 + i}}) !=
                    t * 1000 + i + 1) {
                    ++wrong;
                }
            }
            ++done;
        });
    }
    // The bus is served until every thread has finished, because joining earlier would leave a
    // sender waiting for its answer.
    while (done.load() < kThreads)
        bus.waitAndProcess(10);
    for (auto& th : threads)
        th.join();
    bus.processPending();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(handler.sends, kThreads * kEach);
    // A post may be refused while the queue is full, so handled and refused posts together must
    // make 4 * 200 = 800. Sends have no such allowance.
    EXPECT_EQ(handler.posts + refused.load(), kThreads * kEach);
}

}  // namespace
}  // namespace tarvolin
