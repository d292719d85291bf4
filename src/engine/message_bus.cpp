/*
 * Runs a MessageQueue for one receiving thread that sleeps on a condition variable. Messages from
 * post() and send() enter the queue, which wakes waitAndProcess() through wakeUp_ to handle them.
 */
#include "engine/message_bus.h"

#include <chrono>
#include <utility>

namespace tarvolin {

QueuedMessageBus::QueuedMessageBus(MessageHandler& handler) : queue_(handler, wakeUp_) {}

QueuedMessageBus::~QueuedMessageBus() {
    shutDown();
}

bool QueuedMessageBus::post(Message message) {
    return queue_.post(std::move(message));
}

int QueuedMessageBus::send(Message message) {
    return queue_.send(std::move(message));
}

void QueuedMessageBus::cancelPendingSends() {
    queue_.cancelPendingSends();
}

void QueuedMessageBus::bindToCurrentThread() {
    queue_.bindToCurrentThread();
}

std::size_t QueuedMessageBus::processPending() {
    return queue_.processPending();
}

std::size_t QueuedMessageBus::waitAndProcess(int timeoutMs) {
    // Shut-down must end the wait too, or the receiver would sleep out its timeout although no
    // further message can be queued.
    wakeUp_.waitFor(std::chrono::milliseconds(timeoutMs),
                    [&] { return queue_.pending() > 0 || queue_.isShutDown(); });
    return queue_.processPending();
}

void QueuedMessageBus::shutDown() {
    queue_.shutDown();
}

std::size_t QueuedMessageBus::pending() const {
    return queue_.pending();
}

}  // namespace tarvolin
