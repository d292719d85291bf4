// The message bus of the desktop program: messages from the cycle, the device threads and the
// satellite windows are handled by the main window's handler on the Qt event loop's thread.
// Posting never allocates (a fixed ring, woken through an eventfd the event loop watches), so the
// cycle can post its cycle-done message every 20 ms; a send from another thread waits until the
// handler has run; a send from the window thread runs the handler at once.
#pragma once

#include <QObject>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "engine/message_bus.h"

class QSocketNotifier;

namespace tarvolin {

class QtMessageBus final : public QObject, public MessageBus {
    Q_OBJECT
public:
    static constexpr std::size_t kCapacity = 256;

    // The constructing thread (which must run a Qt event loop) is the receiving thread.
    explicit QtMessageBus(MessageHandler& handler, QObject* parent = nullptr);
    ~QtMessageBus() override;

    // Any thread.
    bool post(Message message) override;
    std::intptr_t send(Message message) override;
    // Any thread: refuses new messages and releases every waiting sender (send returns 0).
    void shutDown();

    // Window thread: handles everything queued now (the event loop does this by itself).
    std::size_t processPending();
    std::size_t pending() const;

private:
    struct SendSlot {
        bool done = false;
        bool taken = false;  // the handler runs: the sender waits for it even after shut-down
        std::intptr_t result = 0;
    };
    struct Entry {
        Message message;
        SendSlot* slot = nullptr;
    };

    bool pushLocked(Entry&& entry);
    void wake();
    void onWake();

    MessageHandler& handler_;
    mutable std::mutex mutex_;
    std::condition_variable handled_;
    std::array<Entry, kCapacity> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool cycleDoneQueued_ = false;
    bool shutDown_ = false;
    std::thread::id receiver_;
    int wakeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tarvolin
