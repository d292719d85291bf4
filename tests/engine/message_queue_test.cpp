// What the queue behind both message buses promises beyond what each bus's own tests show: when
// its receiver is woken, and that a send already in its handler outlives a shut-down.
#include "engine/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tarvolin {
namespace {

class CountingWakeUp final : public MessageWakeUp {
public:
    void wake() override { ++calls; }
    std::atomic<int> calls{0};
};

class AnsweringHandler final : public MessageHandler {
public:
    int handleMessage(const Message& message) override {
        const FailureReport* report = message.as<FailureReport>();
        return report ? report->logNumber() : 0;
    }
};

Message failure() {
    return Message{FailureReport{FailureKind::UsbWriteError, 0}};
}
Message cycleDone() {
    return Message{CycleDone{}};
}

// A receiver asleep in its wake-up learns of every message that got in, and of the shut-down
// that ends its waiting; a refused or merged message gives it nothing to do.
TEST(MessageQueue, WakesTheReceiverExactlyWhenItHasSomethingNewToDo) {
    struct Case {
        std::string name;
        std::function<void(MessageQueue&)> before;  // not counted
        std::function<void(MessageQueue&)> action;
        int wakes;
    };
    const std::vector<Case> cases = {
        {"a post into the empty queue", {}, [](MessageQueue& q) { q.post(failure()); }, 1},
        {"a cycle-done merged into a waiting one", [](MessageQueue& q) { q.post(cycleDone()); },
         [](MessageQueue& q) { q.post(cycleDone()); }, 0},
        {"a post refused by the full queue",
         [](MessageQueue& q) {
             for (std::size_t i = 0; i < MessageQueue::kCapacity; ++i)
                 q.post(failure());
         },
         [](MessageQueue& q) { q.post(failure()); }, 0},
        {"a send from the receiving thread, handled at once",
         {},
         [](MessageQueue& q) { q.send(failure()); },
         0},
        {"a send from another thread",
         {},
         [](MessageQueue& q) {
             std::thread sender([&] { q.send(failure()); });
             while (q.pending() == 0)
                 std::this_thread::yield();
             q.processPending();
             sender.join();
         },
         1},
        {"the shut-down", {}, [](MessageQueue& q) { q.shutDown(); }, 1},
        {"a post after the shut-down", [](MessageQueue& q) { q.shutDown(); },
         [](MessageQueue& q) { q.post(failure()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringHandler handler;
        CountingWakeUp wakeUp;
        MessageQueue queue(handler, wakeUp);
        if (c.before)
            c.before(queue);
        const int before = wakeUp.calls.load();
        c.action(queue);
        EXPECT_EQ(wakeUp.calls.load() - before, c.wakes);
        queue.shutDown();
    }
}

// The handler of a received DMX frame reads the sender's frame; a shut-down while it does so
// must not let the sender return and take the frame away, and the sender gets the real result.
TEST(MessageQueue, SendBeingHandledWhenTheQueueShutsDownWaitsForItsHandler) {
    class ShuttingDownHandler final : public MessageHandler {
    public:
        int handleMessage(const Message& message) override {
            queue->shutDown();
            // Room for a wrongly released sender to return before the frame is read.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            senderReturnedDuringHandler = senderReturned.load();
            return message.as<DmxFrameReceived>()->frame[0];
        }
        MessageQueue* queue = nullptr;
        std::atomic<bool> senderReturned{false};
        bool senderReturnedDuringHandler = false;
    } handler;
    CountingWakeUp wakeUp;
    MessageQueue queue(handler, wakeUp);
    handler.queue = &queue;

    int result = -1;
    std::thread sender([&] {
        const std::uint8_t frame[512] = {42};
        result = queue.send(Message{DmxFrameReceived{512, frame}});
        handler.senderReturned = true;
    });
    while (queue.pending() == 0)
        std::this_thread::yield();
    EXPECT_EQ(queue.processPending(), 1u);
    sender.join();
    EXPECT_FALSE(handler.senderReturnedDuringHandler);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(queue.isShutDown());
    EXPECT_FALSE(queue.post(failure()));
}

}  // namespace
}  // namespace tarvolin
