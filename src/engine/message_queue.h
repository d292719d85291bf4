// The queue behind both message buses: a fixed ring served by one receiving thread. Posting
// never allocates, so the cycle can post its cycle-done message every 20 ms; while a cycle-done
// message is still waiting, further ones are merged into it, since the display only needs the
// newest cycle. How the receiving thread learns that it has something to do is left to a
// MessageWakeUp: a condition variable for a headless receiver, an event loop's descriptor for a
// window thread.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/message.h"
#include "platform/futex_word.h"
#include "platform/priority_inheritance_mutex.h"

namespace tarvolin {

class MessageWakeUp {
public:
    virtual ~MessageWakeUp() = default;
    // Any thread, never with the queue's lock held: a message has been queued, or the queue has
    // been shut down. Must not block for long: the cycle calls it.
    virtual void wake() = 0;
};

// For a receiver that blocks in waitFor() until the queue has work.
class ConditionWakeUp final : public MessageWakeUp {
public:
    void wake() override;

    // Receiving thread: returns once `ready()` holds or `timeout` has passed. `ready` reads the
    // queue; a message queued after that look moves the wake-up counter read before it, so the
    // wait never sleeps through it.
    template <typename Ready>
    void waitFor(std::chrono::milliseconds timeout, Ready ready) {
        const FutexWord::Deadline deadline = FutexWord::after(timeout);
        for (;;) {
            const std::uint32_t seen = woken_.current();
            if (ready() || !woken_.wait(seen, deadline))
                return;
        }
    }

private:
    // The cycle wakes the receiver through it: no lock, no system call while nobody sleeps.
    WakeSequence woken_;
};

class MessageQueue {
public:
    static constexpr std::size_t kCapacity = 256;

    // The thread that constructs the queue is its receiving thread until bindToCurrentThread().
    // `wakeUp` must outlive the queue.
    MessageQueue(MessageHandler& handler, MessageWakeUp& wakeUp);
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Any thread. False when the queue is full or shut down (the message is then dropped).
    bool post(Message message);
    // Any thread. A send from the receiving thread runs the handler at once; any other waits for
    // room, then until its message has been handled, and returns the handler's result, or 0 when
    // it is cancelled or the queue shuts down before the handler took the message.
    int send(Message message);
    // Any thread: every send still waiting in the queue returns 0 and its message is dropped.
    void cancelPendingSends();
    // Any thread: refuses new messages, drops the queued ones and releases their senders. A send
    // whose handler already runs still waits for it: its message's data must stay valid.
    void shutDown();

    // Makes the calling thread the receiving thread.
    void bindToCurrentThread();
    // Receiving thread: handles every queued message in order; returns how many. The handler runs
    // without the lock, so it may open a modal loop that handles further messages.
    std::size_t processPending();

    // Any thread.
    std::size_t pending() const;
    bool isShutDown() const;

private:
    struct SendSlot {
        bool done = false;
        bool taken = false;  // the handler runs: the sender waits for it even after shut-down
        int result = 0;
    };
    struct Entry {
        Message message;
        SendSlot* slot = nullptr;  // set for a send from another thread
        bool cancelled = false;
    };

    bool pushLocked(Entry&& entry);
    Entry popLocked();

    MessageHandler& handler_;
    MessageWakeUp& wakeUp_;
    // Waits (a sender) until `done()` holds; `lock` holds mutex_ on entry and on return.
    template <typename Done>
    void waitHandled(std::unique_lock<PriorityInheritanceMutex>& lock, Done done);

    // The cycle posts under it while the receiving thread, of normal priority, may hold it.
    mutable PriorityInheritanceMutex mutex_;
    // Moves whenever an entry leaves the ring or a send's fate is decided. A sender sleeps on it
    // without the lock, so no waiter ever holds anything the cycle's post could wait for.
    WakeSequence handled_;
    std::array<Entry, kCapacity> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool cycleDoneQueued_ = false;
    bool shutDown_ = false;
    std::thread::id receiver_;
};

}  // namespace tarvolin
