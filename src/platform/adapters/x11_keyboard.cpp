#include "platform/adapters/x11_keyboard.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>

namespace tarvolin {

namespace {

constexpr KeySym kKeypadKeysyms[kKeypadKeys] = {
    XK_KP_0,        XK_KP_1,       XK_KP_2,   XK_KP_3,        XK_KP_4,
    XK_KP_5,        XK_KP_6,       XK_KP_7,   XK_KP_8,        XK_KP_9,
    XK_KP_Multiply, XK_KP_Decimal, XK_KP_Add, XK_KP_Subtract, XK_KP_Divide};

KeySym lockKeysym(LockKey key) {
    switch (key) {
        case LockKey::NumLock:
            return XK_Num_Lock;
        case LockKey::CapsLock:
            return XK_Caps_Lock;
        case LockKey::ScrollLock:
            return XK_Scroll_Lock;
    }
    return NoSymbol;
}

const char* indicatorName(LockKey key) {
    switch (key) {
        case LockKey::NumLock:
            return "Num Lock";
        case LockKey::CapsLock:
            return "Caps Lock";
        case LockKey::ScrollLock:
            return "Scroll Lock";
    }
    return "";
}

KeySym volumeKeysym(VolumeKey key) {
    return key == VolumeKey::Up ? XF86XK_AudioRaiseVolume : XF86XK_AudioLowerVolume;
}

// A grab another client already holds fails with an asynchronous error, which Xlib's default
// handler would answer by ending the program. Requests that may fail run under this handler
// (only on the window thread) and are synchronised before it is removed; a lamp or a volume key
// that cannot be synthesised must not end a show either.
std::atomic<int> xErrors{0};

int countError(Display*, XErrorEvent*) {
    xErrors.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        xErrors.store(0, std::memory_order_relaxed);
        previous_ = XSetErrorHandler(countError);
    }
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    // Waits for the server's answers; true when none of the requests failed.
    bool ok() {
        XSync(display_, False);
        return xErrors.load(std::memory_order_relaxed) == 0;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

Display* asDisplay(_XDisplay* d) {
    return d;
}

}  // namespace

X11Keyboard::X11Keyboard(const char* displayName) {
    Display* d = XOpenDisplay(displayName);
    if (!d) {
        return;
    }
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        return;
    }
    display_ = d;
    root_ = DefaultRootWindow(d);
    int majorTest = 0, minorTest = 0;
    xtest_ = XTestQueryExtension(d, &event, &error, &majorTest, &minorTest);
    // A held key then repeats as presses only, so a repeat is told apart from a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    numLockMask_ = XkbKeysymToModifiers(d, XK_Num_Lock);
    scrollLockMask_ = XkbKeysymToModifiers(d, XK_Scroll_Lock);
}

X11Keyboard::~X11Keyboard() {
    if (!display_) {
        return;
    }
    for (int id = 1; id <= kKeypadKeys; ++id) {
        releaseHotKey(id);
    }
    XCloseDisplay(asDisplay(display_));
}

std::array<unsigned, 8> X11Keyboard::lockModifierSets() const {
    const unsigned masks[3] = {LockMask, numLockMask_, scrollLockMask_};
    std::array<unsigned, 8> sets{};
    for (unsigned combination = 0; combination < 8; ++combination) {
        unsigned set = 0;
        for (unsigned bit = 0; bit < 3; ++bit) {
            if (combination & (1u << bit)) {
                set |= masks[bit];
            }
        }
        sets[combination] = set;
    }
    return sets;
}

void X11Keyboard::grab(unsigned keycode, bool on) {
    Display* d = asDisplay(display_);
    const auto sets = lockModifierSets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        bool seen = false;  // a lock key bound to no modifier gives the same set twice
        for (std::size_t j = 0; j < i; ++j) {
            seen = seen || sets[j] == sets[i];
        }
        if (seen) {
            continue;
        }
        if (on) {
            XGrabKey(d, static_cast<int>(keycode), sets[i], root_, False, GrabModeAsync,
                     GrabModeAsync);
        } else {
            XUngrabKey(d, static_cast<int>(keycode), sets[i], root_);
        }
    }
}

bool X11Keyboard::registerHotKey(int id, KeypadKey key) {
    if (!display_ || id < 1 || id > kKeypadKeys || grabbed_[static_cast<std::size_t>(id)] != 0) {
        return false;
    }
    const int index = static_cast<int>(key);
    if (index < 0 || index >= kKeypadKeys) {
        return false;
    }
    Display* d = asDisplay(display_);
    const KeyCode keycode = XKeysymToKeycode(d, kKeypadKeysyms[index]);
    if (keycode == 0) {
        return false;
    }
    ErrorTrap trap(d);
    grab(keycode, true);
    if (!trap.ok()) {
        // Part of the sets may have been taken; none of them is kept.
        grab(keycode, false);
        XSync(d, False);
        return false;
    }
    grabbed_[static_cast<std::size_t>(id)] = keycode;
    held_[static_cast<std::size_t>(id)] = false;
    return true;
}

void X11Keyboard::releaseHotKey(int id) {
    if (!display_ || id < 1 || id > kKeypadKeys || grabbed_[static_cast<std::size_t>(id)] == 0) {
        return;
    }
    Display* d = asDisplay(display_);
    ErrorTrap trap(d);
    grab(grabbed_[static_cast<std::size_t>(id)], false);
    trap.ok();
    grabbed_[static_cast<std::size_t>(id)] = 0;
    held_[static_cast<std::size_t>(id)] = false;
}

bool X11Keyboard::lockKeyOn(LockKey key) {
    if (!display_) {
        return false;
    }
    Display* d = asDisplay(display_);
    ErrorTrap trap(d);
    Bool on = False;
    const Atom name = XInternAtom(d, indicatorName(key), True);
    if (name != None && XkbGetNamedIndicator(d, name, nullptr, &on, nullptr, nullptr)) {
        return on;
    }
    // A keymap without that indicator: the locked modifier of the key tells the same.
    const unsigned mask = key == LockKey::CapsLock  ? LockMask
                          : key == LockKey::NumLock ? numLockMask_
                                                    : scrollLockMask_;
    XkbStateRec state{};
    if (mask == 0 || XkbGetState(d, XkbUseCoreKbd, &state) != Success) {
        return false;
    }
    return (state.locked_mods & mask) != 0;
}

void X11Keyboard::synthesise(unsigned long keysym, bool press, bool release) {
    if (!display_ || !xtest_) {
        return;
    }
    Display* d = asDisplay(display_);
    const KeyCode keycode = XKeysymToKeycode(d, keysym);
    if (keycode == 0) {
        return;
    }
    ErrorTrap trap(d);
    if (press) {
        XTestFakeKeyEvent(d, keycode, True, CurrentTime);
    }
    if (release) {
        XTestFakeKeyEvent(d, keycode, False, CurrentTime);
    }
    // Synchronised: the server has acted on the keys before the next state is read.
    trap.ok();
}

void X11Keyboard::toggleLockKey(LockKey key) {
    synthesise(lockKeysym(key), true, true);
}

void X11Keyboard::pressVolumeKey(VolumeKey key) {
    // A keypad hot key that is still held keeps the whole keyboard grabbed by this connection:
    // the volume key would come back here instead of reaching the desktop's volume control.
    if (display_) {
        XUngrabKeyboard(asDisplay(display_), CurrentTime);
    }
    synthesise(volumeKeysym(key), true, false);
}

void X11Keyboard::releaseVolumeKey(VolumeKey key) {
    synthesise(volumeKeysym(key), false, true);
}

int X11Keyboard::eventDescriptor() const {
    return display_ ? ConnectionNumber(asDisplay(display_)) : -1;
}

std::size_t X11Keyboard::takeHotKeys(HotKeyEvent* out, std::size_t capacity) {
    if (!display_) {
        return 0;
    }
    Display* d = asDisplay(display_);
    std::size_t n = 0;
    while (n < capacity && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != KeyPress && event.type != KeyRelease) {
            continue;
        }
        for (int id = 1; id <= kKeypadKeys; ++id) {
            const auto i = static_cast<std::size_t>(id);
            if (grabbed_[i] == 0 || grabbed_[i] != event.xkey.keycode) {
                continue;
            }
            if (event.type == KeyRelease) {
                held_[i] = false;
            } else {
                out[n++] = HotKeyEvent{id, held_[i]};
                held_[i] = true;
            }
            break;
        }
    }
    return n;
}

}  // namespace tarvolin
