#include "engine/message_queue.h"

#include <utility>

namespace tarvolin {

void ConditionWakeUp::wake() {
    woken_.notifyAll();
}

template <typename Done>
void MessageQueue::waitHandled(std::unique_lock<PriorityInheritanceMutex>& lock, Done done) {
    while (!done()) {
        // Read under the lock: a change after this look moves the counter after it.
        const std::uint32_t seen = handled_.current();
        lock.unlock();
        handled_.wait(seen);
        lock.lock();
    }
}

MessageQueue::MessageQueue(MessageHandler& handler, MessageWakeUp& wakeUp)
    : handler_(handler), wakeUp_(wakeUp), receiver_(std::this_thread::get_id()) {}

void MessageQueue::bindToCurrentThread() {
    std::lock_guard lock(mutex_);
    receiver_ = std::this_thread::get_id();
}

bool MessageQueue::pushLocked(Entry&& entry) {
    if (shutDown_ || count_ == kCapacity)
        return false;
    ring_[(head_ + count_) % kCapacity] = std::move(entry);
    ++count_;
    return true;
}

MessageQueue::Entry MessageQueue::popLocked() {
    Entry entry = std::move(ring_[head_]);
    ring_[head_] = Entry{};
    head_ = (head_ + 1) % kCapacity;
    --count_;
    if (entry.message.kind() == MessageKind::CycleDone && entry.slot == nullptr)
        cycleDoneQueued_ = false;
    return entry;
}

bool MessageQueue::post(Message message) {
    {
        std::lock_guard lock(mutex_);
        const bool cycleDone = message.kind() == MessageKind::CycleDone;
        if (cycleDone && cycleDoneQueued_)
            return !shutDown_;
        if (!pushLocked(Entry{std::move(message), nullptr}))
            return false;
        if (cycleDone)
            cycleDoneQueued_ = true;
    }
    wakeUp_.wake();
    return true;
}

int MessageQueue::send(Message message) {
    std::unique_lock lock(mutex_);
    if (std::this_thread::get_id() == receiver_) {
        lock.unlock();
        return handler_.handleMessage(message);
    }
    // A full queue makes the sender wait for room rather than lose a synchronous message.
    waitHandled(lock, [&] { return shutDown_ || count_ < kCapacity; });
    SendSlot slot;
    if (!pushLocked(Entry{std::move(message), &slot}))
        return 0;
    lock.unlock();
    wakeUp_.wake();
    lock.lock();
    waitHandled(lock, [&] { return slot.done || (shutDown_ && !slot.taken); });
    return slot.done ? slot.result : 0;
}

std::size_t MessageQueue::processPending() {
    std::size_t handled = 0;
    std::unique_lock lock(mutex_);
    while (count_ > 0 && !shutDown_) {
        Entry entry = popLocked();
        if (entry.cancelled) {
            handled_.notifyAll();  // its room may be what a sender waits for
            continue;
        }
        if (entry.slot)
            entry.slot->taken = true;
        lock.unlock();
        const int result = handler_.handleMessage(entry.message);
        ++handled;
        lock.lock();
        if (entry.slot) {
            entry.slot->result = result;
            entry.slot->done = true;
        }
        handled_.notifyAll();
    }
    return handled;
}

void MessageQueue::shutDown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        // The senders of dropped messages see the shut-down and return 0; their slots go with
        // the entries, so nobody writes to them later.
        while (count_ > 0)
            popLocked();
        cycleDoneQueued_ = false;
    }
    handled_.notifyAll();
    wakeUp_.wake();
}

void MessageQueue::cancelPendingSends() {
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) {
            Entry& entry = ring_[(head_ + i) % kCapacity];
            if (!entry.slot)
                continue;
            entry.slot->done = true;  // result stays 0
            // Its data belongs to the sender, who no longer waits: only the place is kept.
            entry = Entry{};
            entry.cancelled = true;
        }
    }
    handled_.notifyAll();
}

std::size_t MessageQueue::pending() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool MessageQueue::isShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

}  // namespace tarvolin
