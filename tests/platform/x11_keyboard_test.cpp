// The X display's keyboard services against a private virtual X server the test starts itself:
// hot keys arrive whatever the lock lamps show, a key another client holds is refused without
// ending the program, and a toggled lock key reads back.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/adapters/x11_keyboard.h"

// Xlib's macros (None, Bool, Status) last, after the headers they would break.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tarvolin {
namespace {

class X11KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        server_ = ::fork();
        ASSERT_GE(server_, 0);
        if (server_ == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "320x240x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        pollfd p{ready[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(ready[0]);
        if (number.empty()) {
            GTEST_SKIP() << "no virtual X server (Xvfb) to test against";
        }
        name_ = ":" + number;
        other_ = XOpenDisplay(name_.c_str());
        ASSERT_NE(other_, nullptr);
    }

    void TearDown() override {
        if (other_) {
            XCloseDisplay(other_);
        }
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            int status = 0;
            ::waitpid(server_, &status, 0);
        }
    }

    // Another client types `keysym` (press and release).
    void type(KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(other_, keysym);
        ASSERT_NE(code, 0);
        XTestFakeKeyEvent(other_, code, True, CurrentTime);
        XTestFakeKeyEvent(other_, code, False, CurrentTime);
        XSync(other_, False);
    }

    // The hot keys `keyboard` receives until none came for a while (or a second without any).
    static std::vector<HotKeyEvent> received(X11Keyboard& keyboard) {
        std::vector<HotKeyEvent> events;
        pollfd p{keyboard.eventDescriptor(), POLLIN, 0};
        for (int turn = 0; turn < 20; ++turn) {
            HotKeyEvent buffer[8];
            const std::size_t n = keyboard.takeHotKeys(buffer, 8);
            events.insert(events.end(), buffer, buffer + n);
            if (n == 0 && ::poll(&p, 1, 50) == 0 && !events.empty()) {
                break;
            }
        }
        return events;
    }

    pid_t server_ = -1;
    std::string name_;
    Display* other_ = nullptr;
};

TEST_F(X11KeyboardTest, KeypadHotKeysArriveWithAndWithoutLitLockLamps) {
    X11Keyboard keyboard(name_.c_str());
    ASSERT_TRUE(keyboard.connected());
    ASSERT_TRUE(keyboard.canSynthesise());
    ASSERT_TRUE(keyboard.registerHotKey(HotKeyId(KeypadKey::Digit5), KeypadKey::Digit5));

    type(XK_KP_5);
    auto events = received(keyboard);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 6);
    EXPECT_FALSE(events[0].repeat);

    // Caps Lock and Num Lock lit: the grab still takes the key.
    for (LockKey lamp : {LockKey::CapsLock, LockKey::NumLock}) {
        SCOPED_TRACE(static_cast<int>(lamp));
        ASSERT_FALSE(keyboard.lockKeyOn(lamp));
        keyboard.toggleLockKey(lamp);
        EXPECT_TRUE(keyboard.lockKeyOn(lamp));
        type(XK_KP_5);
        events = received(keyboard);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, 6);
        keyboard.toggleLockKey(lamp);
        EXPECT_FALSE(keyboard.lockKeyOn(lamp));
    }

    // A key held past the server's repeat delay repeats as presses without releases between.
    ASSERT_TRUE(XkbSetAutoRepeatRate(other_, XkbUseCoreKbd, 100, 40));  // delay, interval ms
    const KeyCode five = XKeysymToKeycode(other_, XK_KP_5);
    XTestFakeKeyEvent(other_, five, True, CurrentTime);
    XSync(other_, False);
    ::usleep(600 * 1000);
    XTestFakeKeyEvent(other_, five, False, CurrentTime);
    XSync(other_, False);
    events = received(keyboard);
    ASSERT_GE(events.size(), 2u);
    EXPECT_FALSE(events[0].repeat);
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].id, 6);
        EXPECT_TRUE(events[i].repeat);
    }
    type(XK_KP_5);
    events = received(keyboard);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].repeat) << "a new press after the release";

    // Released, the key reaches nobody here any more.
    keyboard.releaseHotKey(HotKeyId(KeypadKey::Digit5));
    type(XK_KP_5);
    EXPECT_TRUE(received(keyboard).empty());
}

TEST_F(X11KeyboardTest, AKeyAnotherClientHoldsIsRefusedAndTheOthersStillWork) {
    const KeyCode one = XKeysymToKeycode(other_, XK_KP_1);
    XGrabKey(other_, one, AnyModifier, DefaultRootWindow(other_), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other_, False);

    X11Keyboard keyboard(name_.c_str());
    EXPECT_FALSE(keyboard.registerHotKey(HotKeyId(KeypadKey::Digit1), KeypadKey::Digit1));
    EXPECT_TRUE(keyboard.registerHotKey(HotKeyId(KeypadKey::Multiply), KeypadKey::Multiply));
    type(XK_KP_Multiply);
    const auto events = received(keyboard);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 11);
}

TEST(X11KeyboardWithoutDisplay, DoesNothingQuietly) {
    X11Keyboard keyboard(":9999");  // a display no server answers for
    EXPECT_FALSE(keyboard.connected());
    EXPECT_FALSE(keyboard.registerHotKey(1, KeypadKey::Digit0));
    EXPECT_FALSE(keyboard.lockKeyOn(LockKey::CapsLock));
    keyboard.toggleLockKey(LockKey::CapsLock);
    keyboard.pressVolumeKey(VolumeKey::Up);
    EXPECT_EQ(keyboard.eventDescriptor(), -1);
    HotKeyEvent events[2];
    EXPECT_EQ(keyboard.takeHotKeys(events, 2), 0u);
}

}  // namespace
}  // namespace tarvolin
