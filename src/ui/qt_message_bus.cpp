/*
 * Brings messages from other threads to the window thread: the queue writes to an eventfd, the
 * event loop sees it readable, and onWake clears it and handles what is queued. If the eventfd
 * cannot be made there is no notifier, and processPending has to be called directly.
 */
#include "ui/qt_message_bus.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <utility>

namespace tarvolin {

EventFdWakeUp::EventFdWakeUp() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventFdWakeUp::~EventFdWakeUp() {
    if (fd_ >= 0)
        ::close(fd_);
}

void EventFdWakeUp::wake() {
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        // A full counter (never reached in practice) still leaves the descriptor readable.
        [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
    }
}

void EventFdWakeUp::clear() {
    // One read takes the whole counter: after three wakes it returns 3 and leaves 0. On a counter
    // already at 0 the non-blocking read fails at once instead of hanging the window.
    if (fd_ >= 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd_, &value, sizeof value);
    }
}

QtMessageBus::QtMessageBus(MessageHandler& handler, QObject* parent)
    : QObject(parent), queue_(handler, wakeUp_) {
    if (wakeUp_.fd() >= 0) {
        notifier_ = new QSocketNotifier(wakeUp_.fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &QtMessageBus::onWake);
    }
}

QtMessageBus::~QtMessageBus() {
    shutDown();
    delete notifier_;  // before the descriptor it watches is closed
    notifier_ = nullptr;
}

bool QtMessageBus::post(Message message) {
    return queue_.post(std::move(message));
}

int QtMessageBus::send(Message message) {
    return queue_.send(std::move(message));
}

void QtMessageBus::cancelPendingSends() {
    queue_.cancelPendingSends();
}

void QtMessageBus::shutDown() {
    queue_.shutDown();
}

void QtMessageBus::onWake() {
    // Cleared before the queue is handled: a wake that arrives during the handling then stays
    // readable and brings another round. In the other order it could be wiped out with its message
    // still queued.
    wakeUp_.clear();
    processPending();
}

std::size_t QtMessageBus::processPending() {
    return queue_.processPending();
}

std::size_t QtMessageBus::pending() const {
    return queue_.pending();
}

}  // namespace tarvolin
