/*
 * Stands in for a keyboard by writing its commands as text into `calls` and keeping lock and
 * registration states in arrays. Hot keys go from deliverHotKey through the pending_ queue to
 * takeHotKeys, and an eventfd beside the queue makes the descriptor readable while keys wait.
 * Asking for a lock state or taking hot keys leaves no text.
 */
#include "platform/fakes/recording_keyboard.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tarvolin {

// Non-blocking, because takeHotKeys reads the descriptor even when nothing was delivered and would
// otherwise hang there.
RecordingKeyboard::RecordingKeyboard() : eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RecordingKeyboard::~RecordingKeyboard() {
    if (eventFd_ >= 0) {
        ::close(eventFd_);
    }
}

const char* RecordingKeyboard::Name(KeypadKey key) {
    // Indexed by the numeric value of KeypadKey, so the order has to follow that enum.
    static const char* const kNames[kKeypadKeys] = {
        "Digit0", "Digit1", "Digit2",   "Digit3",  "Digit4", "Digit5", "Digit6", "Digit7",
        "Digit8", "Digit9", "Multiply", "Decimal", "Plus",   "Minus",  "Divide"};
    const int i = static_cast<int>(key);
    return i >= 0 && i < kKeypadKeys ? kNames[i] : "?";
}

const char* RecordingKeyboard::Name(LockKey key) {
    switch (key) {
        case LockKey::NumLock:
            return "NumLock";
        case LockKey::CapsLock:
            return "CapsLock";
        case LockKey::ScrollLock:
            return "ScrollLock";
    }
    return "?";
}

const char* RecordingKeyboard::Name(VolumeKey key) {
    return key == VolumeKey::Up ? "VolumeUp" : "VolumeDown";
}

bool RecordingKeyboard::registerHotKey(int id, KeypadKey key) {
    // Recorded before the checks, so a refused registration shows up in `calls` too.
    calls.push_back("register " + std::to_string(id) + " " + Name(key));
    if (!acceptRegistration || id < 1 || id > kKeypadKeys) {
        return false;
    }
    registered_[static_cast<std::size_t>(id)] = true;
    return true;
}

void RecordingKeyboard::releaseHotKey(int id) {
    calls.push_back("release " + std::to_string(id));
    if (id >= 1 && id <= kKeypadKeys) {
        registered_[static_cast<std::size_t>(id)] = false;
    }
}

bool RecordingKeyboard::registered(int id) const {
    return id >= 1 && id <= kKeypadKeys && registered_[static_cast<std::size_t>(id)];
}

bool RecordingKeyboard::lockKeyOn(LockKey key) {
    return locks_[static_cast<std::size_t>(key)];
}

void RecordingKeyboard::toggleLockKey(LockKey key) {
    calls.push_back(std::string("toggle ") + Name(key));
    locks_[static_cast<std::size_t>(key)] = !locks_[static_cast<std::size_t>(key)];
}

void RecordingKeyboard::pressVolumeKey(VolumeKey key) {
    calls.push_back(std::string("press ") + Name(key));
}

void RecordingKeyboard::releaseVolumeKey(VolumeKey key) {
    calls.push_back(std::string("release ") + Name(key));
}

void RecordingKeyboard::deliverHotKey(int id, bool repeat) {
    if (!registered(id)) {
        return;
    }
    pending_.push_back(HotKeyEvent{id, repeat});
    const std::uint64_t one = 1;
    // Adds one to the eventfd's counter; three deliveries before a take make it 3, and a single
    // read clears them all.
    [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
}

std::size_t RecordingKeyboard::takeHotKeys(HotKeyEvent* out, std::size_t capacity) {
    std::uint64_t count = 0;
    // Resets the counter, so the descriptor stops being readable. The count itself is ignored:
    // pending_ decides what is returned.
    [[maybe_unused]] const ssize_t got = ::read(eventFd_, &count, sizeof count);
    std::size_t n = 0;
    while (n < capacity && !pending_.empty()) {
        out[n++] = pending_.front();
        pending_.pop_front();
    }
    if (!pending_.empty()) {
        // The rest stays readable for the next turn.
        const std::uint64_t one = 1;
        // With three keys pending and room for two, the read above cleared the counter, so it is
        // raised again for the third.
        [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
    }
    return n;
}

}  // namespace tarvolin
