// The keyboard services over an X display: keypad hot keys as passive key grabs on the root
// window, lock-key states from the keyboard's indicators, and key presses synthesised through the
// XTEST extension. It keeps its own connection, so Qt's connection and its event handling are left
// alone. Without a display (a Wayland-only session, offscreen tests) it quietly does nothing.
// Window thread only.
#pragma once

#include <array>
#include <string>

#include "platform/keyboard_services.h"

// Xlib's display, kept out of this header so its macros stay out of the program's sources.
struct _XDisplay;

namespace tarvolin {

class X11Keyboard final : public KeyboardServices {
public:
    // `displayName`: null for the session's display ($DISPLAY).
    explicit X11Keyboard(const char* displayName = nullptr);
    ~X11Keyboard() override;
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Whether key presses can be synthesised (the display has the XTEST extension).
    bool canSynthesise() const { return xtest_; }

    bool registerHotKey(int id, KeypadKey key) override;
    void releaseHotKey(int id) override;
    bool lockKeyOn(LockKey key) override;
    void toggleLockKey(LockKey key) override;
    void pressVolumeKey(VolumeKey key) override;
    void releaseVolumeKey(VolumeKey key) override;
    int eventDescriptor() const override;
    std::size_t takeHotKeys(HotKeyEvent* out, std::size_t capacity) override;

private:
    // The modifier sets under which a grab must also hold, so that a lit Num, Caps or Scroll
    // Lock lamp does not take the keypad away.
    std::array<unsigned, 8> lockModifierSets() const;
    void grab(unsigned keycode, bool on);
    void synthesise(unsigned long keysym, bool press, bool release);

    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    bool xtest_ = false;
    unsigned numLockMask_ = 0;
    unsigned scrollLockMask_ = 0;
    // The grabbed keycode of each hot key id (0: none) and whether it is held.
    std::array<unsigned, kKeypadKeys + 1> grabbed_{};
    std::array<bool, kKeypadKeys + 1> held_{};
};

}  // namespace tarvolin
