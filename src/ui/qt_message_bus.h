// The message bus of the desktop program: messages from the cycle, the device threads and the
// satellite windows are handled by the main window's handler on the Qt event loop's thread,
// woken through an eventfd the event loop watches. A send from another thread waits until the
// handler has run; a send from the window thread runs the handler at once.
#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>

#include "engine/message.h"
#include "engine/message_queue.h"

class QSocketNotifier;

namespace tarvolin {

// An eventfd that becomes readable when the queue has work; writing it never blocks, so the
// cycle may wake the window thread.
class EventFdWakeUp final : public MessageWakeUp {
public:
    EventFdWakeUp();
    ~EventFdWakeUp() override;
    EventFdWakeUp(const EventFdWakeUp&) = delete;
    EventFdWakeUp& operator=(const EventFdWakeUp&) = delete;

    // -1 when the descriptor could not be made (then nothing wakes the event loop).
    int fd() const { return fd_; }
    void wake() override;
    // Window thread: makes the descriptor unreadable until the next wake().
    void clear();

private:
    int fd_ = -1;
};

class QtMessageBus final : public QObject, public MessageBus {
    Q_OBJECT
public:
    static constexpr std::size_t kCapacity = MessageQueue::kCapacity;

    // The constructing thread (which must run a Qt event loop) is the receiving thread.
    explicit QtMessageBus(MessageHandler& handler, QObject* parent = nullptr);
    ~QtMessageBus() override;

    // Any thread.
    bool post(Message message) override;
    int send(Message message) override;
    void cancelPendingSends() override;
    // Any thread: refuses new messages and releases every waiting sender (send returns 0).
    void shutDown();

    // Window thread: handles everything queued now (the event loop does this by itself).
    std::size_t processPending();
    std::size_t pending() const;

private:
    void onWake();

    EventFdWakeUp wakeUp_;  // before the queue, which wakes it until its end
    MessageQueue queue_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tarvolin
