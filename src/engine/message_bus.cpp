#include "engine/message_bus.h"

#include <chrono>
#include <utility>

namespace tarvolin {

QueuedMessageBus::QueuedMessageBus(MessageHandler& handler)
    : handler_(handler), receiver_(std::this_thread::get_id()) {}

QueuedMessageBus::~QueuedMessageBus() {
    shutDown();
}

void QueuedMessageBus::bindToCurrentThread() {
    std::lock_guard lock(mutex_);
    receiver_ = std::this_thread::get_id();
}

bool QueuedMessageBus::pushLocked(Entry&& entry) {
    if (shutDown_ || count_ == kCapacity)
        return false;
    ring_[(head_ + count_) % kCapacity] = std::move(entry);
    ++count_;
    return true;
}

bool QueuedMessageBus::post(Message message) {
    {
        std::lock_guard lock(mutex_);
        if (message.id == kMsgCycleDone) {
            if (cycleDoneQueued_)
                return !shutDown_;
            if (!pushLocked(Entry{std::move(message), nullptr}))
                return false;
            cycleDoneQueued_ = true;
        } else if (!pushLocked(Entry{std::move(message), nullptr})) {
            return false;
        }
    }
    queued_.notify_one();
    return true;
}

std::intptr_t QueuedMessageBus::send(Message message) {
    SendSlot slot;
    {
        std::unique_lock lock(mutex_);
        if (std::this_thread::get_id() == receiver_) {
            lock.unlock();
            return handler_.handleMessage(message);
        }
        // A full queue makes the sender wait for room rather than lose a synchronous message.
        handled_.wait(lock, [&] { return shutDown_ || count_ < kCapacity; });
        if (!pushLocked(Entry{std::move(message), &slot}))
            return 0;
        queued_.notify_one();
        handled_.wait(lock, [&] { return slot.done; });
    }
    return slot.result;
}

std::size_t QueuedMessageBus::drain() {
    std::size_t handled = 0;
    std::unique_lock lock(mutex_);
    while (count_ > 0) {
        Entry entry = std::move(ring_[head_]);
        ring_[head_] = Entry{};
        head_ = (head_ + 1) % kCapacity;
        --count_;
        if (entry.message.id == kMsgCycleDone && entry.slot == nullptr)
            cycleDoneQueued_ = false;
        if (entry.message.id == 0)
            continue;  // a cancelled send
        lock.unlock();
        const std::intptr_t result = handler_.handleMessage(entry.message);
        ++handled;
        lock.lock();
        if (entry.slot) {
            entry.slot->result = result;
            entry.slot->done = true;
        }
        handled_.notify_all();
    }
    return handled;
}

std::size_t QueuedMessageBus::processPending() {
    return drain();
}

std::size_t QueuedMessageBus::waitAndProcess(int timeoutMs) {
    {
        std::unique_lock lock(mutex_);
        queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return count_ > 0 || shutDown_; });
    }
    return drain();
}

void QueuedMessageBus::shutDown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        while (count_ > 0) {
            Entry& entry = ring_[head_];
            if (entry.slot)
                entry.slot->done = true;  // result stays 0
            entry = Entry{};
            head_ = (head_ + 1) % kCapacity;
            --count_;
        }
        cycleDoneQueued_ = false;
    }
    handled_.notify_all();
    queued_.notify_all();
}

void QueuedMessageBus::cancelPendingSends() {
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) {
            Entry& entry = ring_[(head_ + i) % kCapacity];
            if (!entry.slot)
                continue;
            entry.slot->done = true;  // result stays 0
            entry = Entry{};          // its data belongs to the sender, who no longer waits
        }
    }
    handled_.notify_all();
}

std::size_t QueuedMessageBus::pending() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace tarvolin
