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
    int handleMessage(const Message& message) override {
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
        ids.push_back(message.kind());
        if (const CaptureError* error = message.as<CaptureError>())
            texts.push_back(error->text);
        else if (const OpenProject* open = message.as<OpenProject>())
            texts.push_back(open->path);
        else
            texts.emplace_back();
        return number(message) * 10;
    }
    // The number a message carries, to tell the answers apart: a saved file's kind, a DMX
    // frame's count, 7 for the project "show.tvl".
    static int number(const Message& message) {
        if (const SavedFile* saved = message.as<SavedFile>())
            return static_cast<int>(saved->kind);
        if (const DmxFrameReceived* frame = message.as<DmxFrameReceived>())
            return frame->count;
        if (const OpenProject* open = message.as<OpenProject>())
            return open->path == "show.tvl" ? 7 : 0;
        return 0;
    }
    std::thread::id windowThread = std::this_thread::get_id();
    std::vector<MessageKind> ids;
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
        bus.post({FailureReport{FailureKind::UsbWriteError, 5}});
        bus.post({CycleDone{}});
        bus.post({CycleDone{}});  // merged with the waiting one
        bus.post({CaptureError{"device gone"}});
    });
    poster.join();
    EXPECT_TRUE(handler.ids.empty()) << "nothing runs outside the event loop";
    ASSERT_TRUE(spinUntil([&] { return handler.ids.size() == 3; }));
    EXPECT_EQ(handler.ids, (std::vector<MessageKind>{MessageKind::Failure, MessageKind::CycleDone,
                                                     MessageKind::CaptureError}));
    EXPECT_EQ(handler.texts[2], "device gone");
    bus.post({CycleDone{}});
    ASSERT_TRUE(spinUntil([&] { return handler.ids.size() == 4; }))
        << "after handling, the next cycle-done is queued again";
}

TEST(QtMessageBusTest, SendFromAnotherThreadWaitsForTheHandlerAndGetsItsResult) {
    testing::qtApp();
    RecordingHandler handler;
    QtMessageBus bus(handler);
    std::atomic<bool> returned{false};
    int result = 0;
    std::thread sender([&] {
        result = bus.send({OpenProject{"show.tvl"}});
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
    EXPECT_EQ(bus.send({SavedFile{SavedFileKind::Chase, "a.ch"}}), 20);
    EXPECT_EQ(handler.ids.size(), 1u);
}

TEST(QtMessageBusTest, ShutDownReleasesAWaitingSenderAndRefusesNewMessages) {
    testing::qtApp();
    RecordingHandler handler;
    QtMessageBus bus(handler);
    std::atomic<bool> returned{false};
    int result = -1;
    std::thread sender([&] {
        result = bus.send({DmxFrameReceived{3, nullptr}});
        returned = true;
    });
    while (bus.pending() == 0) {
        std::this_thread::yield();
    }
    bus.shutDown();
    sender.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(bus.post({FailureReport{FailureKind::UsbWriteError, 0}}));
    QApplication::processEvents();
    EXPECT_TRUE(handler.ids.empty());
}

}  // namespace
}  // namespace tarvolin
