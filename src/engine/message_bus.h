// The headless message bus: the receiving thread is the main thread of tarvolin-cli, or a test,
// and it waits for messages on a condition variable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/message.h"
#include "engine/message_queue.h"

namespace tarvolin {

// A queue served by one receiving thread that calls processPending() or waitAndProcess().
class QueuedMessageBus final : public MessageBus {
public:
    static constexpr std::size_t kCapacity = MessageQueue::kCapacity;

    // The thread that constructs the bus is its receiving thread until bindToCurrentThread().
    explicit QueuedMessageBus(MessageHandler& handler);
    ~QueuedMessageBus() override;

    bool post(Message message) override;
    int send(Message message) override;
    void cancelPendingSends() override;

    // Makes the calling thread the receiving thread.
    void bindToCurrentThread();
    // Receiving thread: handles every queued message in order; returns how many.
    std::size_t processPending();
    // Receiving thread: waits up to `timeoutMs` for a message, then handles what is queued.
    std::size_t waitAndProcess(int timeoutMs);
    // Any thread: refuses new messages and releases every waiting sender (their send returns 0).
    void shutDown();

    std::size_t pending() const;

private:
    ConditionWakeUp wakeUp_;  // before the queue, which wakes it until its end
    MessageQueue queue_;
};

}  // namespace tarvolin
