// The window thread's message bus: posts are handled in order by the event loop, sends from
// other threads wait for their handler, sends from the window thread run at once, and shut-down
// releases waiting senders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "ui/qt_message_bus.h"
#include "ui/support/qt_app.h"

namespace tarvolin {
namespace {

class RecordingHandler final : public MessageHandler {
public:
    std::intptr_t handleMessage(const Message& message) override {
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
        ids.push_back(message.id);
        texts.push_back(message.text);
        return message.wParam * 10;
    }
    std::thread::id windowThread = std::this_thread::get_id();
    std::vector<std::uint32_t> ids;
    std::vector<std::string> texts;
};

// Runs the event loop until `done` or about two seconds have passed.
template <typename Pred>
bool spinUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST(QtMessageBusTest, PostsFromAnotherThreadArriveInOrderAndCycleDoneIsMerged) {
    testing::qtApp();
    RecordingHandler handler;
    QtMessageBus bus(handler);
    std::thread poster([&] {
        bus.post({kMsgFailure, 1, 5, {}, nullptr});
        bus.post({kMsgCycleDone, 0, 0, {}, nullptr});
        bus.post({kMsgCycleDone, 0, 0, {}, nullptr});  // merged with the waiting one
        bus.post({kMsgCaptureError, 0, 0, "device gone", nullptr});
    });
    poster.join();
    EXPECT_TRUE(handler.ids.empty()) << "nothing runs outside the event loop";
    ASSERT_TRUE(spinUntil([&] { return handler.ids.size() == 3; }));
    EXPECT_EQ(handler.ids,
              (std::vector<std::uint32_t>{kMsgFailure, kMsgCycleDone, kMsgCaptureError}));
    EXPECT_EQ(handler.texts[2], "device gone");
    bus.post({kMsgCycleDone, 0, 0, {}, nullptr});
    ASSERT_TRUE(spinUntil([&] { return handler.ids.size() == 4; }))
        << "after handling, the next cycle-done is queued again";
}

TEST(QtMessageBusTest, SendFromAnotherThreadWaitsForTheHandlerAndGetsItsResult) {
    testing::qtApp();
    RecordingHandler handler;
    QtMessageBus bus(handler);
    std::atomic<bool> returned{false};
    std::intptr_t result = 0;
    std::thread sender([&] {
        result = bus.send({kMsgOpenProject, 7, 0, "show.tvl", nullptr});
        returned = true;
    });
    // The sender cannot return before the window thread ran the handler.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    ASSERT_TRUE(spinUntil([&] { return returned.load(); }));
    sender.join();
    EXPECT_EQ(result, 70);
    ASSERT_EQ(handler.ids.size(), 1u);
    EXPECT_EQ(handler.texts[0], "show.tvl");
}

TEST(QtMessageBusTest, SendFromTheWindowThreadRunsAtOnce) {
    testing::qtApp();
    RecordingHandler handler;
    QtMessageBus bus(handler);
    EXPECT_EQ(bus.send({kMsgSavedFile, 2, 0, "a.ch", nullptr}), 20);
    EXPECT_EQ(handler.ids.size(), 1u);
}

TEST(QtMessageBusTest, ShutDownReleasesAWaitingSenderAndRefusesNewMessages) {
    testing::qtApp();
    RecordingHandler handler;
    QtMessageBus bus(handler);
    std::atomic<bool> returned{false};
    std::intptr_t result = -1;
    std::thread sender([&] {
        result = bus.send({kMsgDmxFrame, 3, 0, {}, nullptr});
        returned = true;
    });
    while (bus.pending() == 0) {
        std::this_thread::yield();
    }
    bus.shutDown();
    sender.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(bus.post({kMsgFailure, 1, 0, {}, nullptr}));
    QApplication::processEvents();
    EXPECT_TRUE(handler.ids.empty());
}

}  // namespace
}  // namespace tarvolin
