#include "ui/qt_message_bus.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>
#include <utility>

namespace tarvolin {

QtMessageBus::QtMessageBus(MessageHandler& handler, QObject* parent)
    : QObject(parent), handler_(handler), receiver_(std::this_thread::get_id()) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ >= 0) {
        notifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &QtMessageBus::onWake);
    }
}

QtMessageBus::~QtMessageBus() {
    shutDown();
    delete notifier_;
    notifier_ = nullptr;
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

bool QtMessageBus::pushLocked(Entry&& entry) {
    if (shutDown_ || count_ == kCapacity) {
        return false;
    }
    ring_[(head_ + count_) % kCapacity] = std::move(entry);
    ++count_;
    return true;
}

void QtMessageBus::wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // A full counter (never reached in practice) still leaves the descriptor readable.
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

bool QtMessageBus::post(Message message) {
    {
        std::lock_guard lock(mutex_);
        if (message.id == kMsgCycleDone) {
            // The display only needs the newest cycle: one waiting cycle-done is enough.
            if (cycleDoneQueued_) {
                return !shutDown_;
            }
            if (!pushLocked(Entry{std::move(message), nullptr})) {
                return false;
            }
            cycleDoneQueued_ = true;
        } else if (!pushLocked(Entry{std::move(message), nullptr})) {
            return false;
        }
    }
    wake();
    return true;
}

std::intptr_t QtMessageBus::send(Message message) {
    if (std::this_thread::get_id() == receiver_) {
        return handler_.handleMessage(message);
    }
    SendSlot slot;
    std::unique_lock lock(mutex_);
    handled_.wait(lock, [&] { return shutDown_ || count_ < kCapacity; });
    if (!pushLocked(Entry{std::move(message), &slot})) {
        return 0;
    }
    lock.unlock();
    wake();
    lock.lock();
    handled_.wait(lock, [&] { return slot.done || (shutDown_ && !slot.taken); });
    return slot.done ? slot.result : 0;
}

void QtMessageBus::shutDown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        // Waiting senders return 0; their slots are forgotten so nobody writes to them later.
        for (std::size_t i = 0; i < count_; ++i) {
            ring_[(head_ + i) % kCapacity].slot = nullptr;
        }
    }
    handled_.notify_all();
}

void QtMessageBus::onWake() {
    if (wakeFd_ >= 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &value, sizeof value);
    }
    processPending();
}

std::size_t QtMessageBus::processPending() {
    std::size_t handled = 0;
    std::unique_lock lock(mutex_);
    while (count_ > 0 && !shutDown_) {
        Entry entry = std::move(ring_[head_]);
        ring_[head_] = Entry{};
        head_ = (head_ + 1) % kCapacity;
        --count_;
        if (entry.message.id == kMsgCycleDone && entry.slot == nullptr) {
            cycleDoneQueued_ = false;
        }
        if (entry.slot) {
            entry.slot->taken = true;
        }
        // The handler may open a modal box whose event loop handles further messages: the lock
        // is never held while it runs.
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

std::size_t QtMessageBus::pending() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace tarvolin
