// A keyboard for tests: it records every call in order as a short text, keeps the lock states a
// real keyboard would (a toggle flips them), and lets a test deliver hot keys, which arrive
// through a real descriptor as they would from a display. Window thread only.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard_services.h"

namespace tarvolin {

class RecordingKeyboard final : public KeyboardServices {
public:
    RecordingKeyboard();
    ~RecordingKeyboard() override;
    RecordingKeyboard(const RecordingKeyboard&) = delete;
    RecordingKeyboard& operator=(const RecordingKeyboard&) = delete;

    bool registerHotKey(int id, KeypadKey key) override;
    void releaseHotKey(int id) override;
    bool lockKeyOn(LockKey key) override;
    void toggleLockKey(LockKey key) override;
    void pressVolumeKey(VolumeKey key) override;
    void releaseVolumeKey(VolumeKey key) override;
    int eventDescriptor() const override { return eventFd_; }
    std::size_t takeHotKeys(HotKeyEvent* out, std::size_t capacity) override;

    // A hot key press as the platform would report it (only while `id` is registered, as a
    // real grab would).
    void deliverHotKey(int id, bool repeat = false);
    // The lock state before the program looks at it (a lamp already lit at start).
    void setLockOn(LockKey key, bool on) { locks_[static_cast<std::size_t>(key)] = on; }
    bool registered(int id) const;

    // "register 1 Digit0", "release 1", "toggle CapsLock", "press VolumeUp", "release VolumeDown".
    std::vector<std::string> calls;
    // Whether registerHotKey succeeds.
    bool acceptRegistration = true;

    static const char* Name(KeypadKey key);
    static const char* Name(LockKey key);
    static const char* Name(VolumeKey key);

private:
    std::array<bool, 3> locks_{};
    std::array<bool, kKeypadKeys + 1> registered_{};
    std::deque<HotKeyEvent> pending_;
    int eventFd_ = -1;
};

}  // namespace tarvolin
