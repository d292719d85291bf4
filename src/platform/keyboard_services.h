// The desktop's keyboard as the program uses it beyond its own windows: the numeric keypad as
// system-wide hot keys, the lamps of the three lock keys and the system volume keys. The desktop
// program drives it from the window thread only; every call may quietly do nothing where the
// platform offers no such service (no display, a session that refuses grabs).
#pragma once

#include <cstddef>

namespace tarvolin {

// The keypad keys the program takes, in the order of their hot key ids 1..14.
enum class KeypadKey {
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Multiply,
    Decimal,
    Plus,
    Minus,
    Divide,  // the tempo tap
};
inline constexpr int kKeypadKeys = 15;

// The hot key id of a keypad key (1..14) and back.
constexpr int HotKeyId(KeypadKey key) {
    return static_cast<int>(key) + 1;
}
constexpr KeypadKey KeypadKeyOfId(int id) {
    return static_cast<KeypadKey>(id - 1);
}

enum class LockKey { NumLock, CapsLock, ScrollLock };
enum class VolumeKey { Up, Down };

// One received hot key: its id and whether the key was already held (a repeat of a held key).
struct HotKeyEvent {
    int id = 0;
    bool repeat = false;
};

class KeyboardServices {
public:
    virtual ~KeyboardServices() = default;

    // Takes `key` system-wide under hot key `id`, whatever window has the focus. False when the
    // platform refused (another program holds it, no display).
    virtual bool registerHotKey(int id, KeypadKey key) = 0;
    virtual void releaseHotKey(int id) = 0;

    // Whether the lock key's state (and lamp) is on now.
    virtual bool lockKeyOn(LockKey key) = 0;
    // One synthesised press and release, which toggles the lock key and its lamp.
    virtual void toggleLockKey(LockKey key) = 0;

    virtual void pressVolumeKey(VolumeKey key) = 0;
    virtual void releaseVolumeKey(VolumeKey key) = 0;

    // A descriptor that becomes readable when hot keys may have arrived; -1 without one.
    virtual int eventDescriptor() const = 0;
    // Moves up to `capacity` received hot keys into `out`, oldest first; returns how many.
    virtual std::size_t takeHotKeys(HotKeyEvent* out, std::size_t capacity) = 0;
};

// A keyboard with none of these services: nothing registers, every lamp reads off.
class NoKeyboardServices final : public KeyboardServices {
public:
    bool registerHotKey(int, KeypadKey) override { return false; }
    void releaseHotKey(int) override {}
    bool lockKeyOn(LockKey) override { return false; }
    void toggleLockKey(LockKey) override {}
    void pressVolumeKey(VolumeKey) override {}
    void releaseVolumeKey(VolumeKey) override {}
    int eventDescriptor() const override { return -1; }
    std::size_t takeHotKeys(HotKeyEvent*, std::size_t) override { return 0; }
};

}  // namespace tarvolin
