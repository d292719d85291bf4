// The keypad hot keys, the keyboard lamps and the volume keys over a recording keyboard: what is
// registered and synthesised, and which requests reach the main window.
#include "ui/keyboard_keys.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <string>
#include <utility>
#include <vector>

#include "engine/message_bus.h"
#include "persistence/config_file.h"
#include "platform/fakes/recording_keyboard.h"
#include "platform/fakes/recording_user_messages.h"
#include "ui/support/qt_app.h"

namespace tarvolin::testing {
namespace {

// Keeps sent and posted messages apart, because the tests check which of the two ways a request
// takes as well as its content.
class RecordingBus final : public MessageBus {
public:
    bool post(Message message) override {
        posted.push_back(record(message));
        return true;
    }
    int send(Message message) override {
        sent.push_back(record(message));
        return 0;
    }
    using Record = std::tuple<MessageKind, int, RequestSelector>;
    // Reduces a message to a tuple that can be compared with ==. A message that is not a Request
    // gets value 0 and RefreshTarget as fillers, so those two fields mean something only when the
    // kind is Request.
    static Record record(const Message& message) {
        const Request* request = message.as<Request>();
        return {message.kind(), request ? request->value : 0,
                request ? request->selector : RequestSelector::RefreshTarget};
    }
    std::vector<Record> posted, sent;
};

class KeyboardKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application must exist before the first widget, and QMenu is one. This is why `menu`
        // and `keys` are pointers filled in here and not plain members.
        qtApp();
        menu = std::make_unique<QMenu>();
        keys = std::make_unique<KeyboardKeys>(keyboard, config, bus);
        keys->addMenuItems(*menu);
    }
    // Lets the keyboard's descriptor be watched and queued work run.
    static void settle() {
        // Handling one event can queue another, so a single pass might leave work behind.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
    }
    // Empties the record while returning it, so each check sees just the calls made since the
    // previous one.
    std::vector<std::string> takeCalls() { return std::exchange(keyboard.calls, {}); }

    // Members are destroyed in reverse order, so `keys` goes first, while the keyboard, the
    // configuration and the bus it was built on still exist.
    RecordingKeyboard keyboard;
    ConfigData config;
    RecordingBus bus;
    RecordingUserMessages messages;
    std::unique_ptr<QMenu> menu;  // after the application exists
    std::unique_ptr<KeyboardKeys> keys;
};

TEST_F(KeyboardKeysTest, LampsFollowTheirChannelsOnlyThroughChanges) {
    struct Step {
        int ch509, ch510, ch511;
        std::vector<std::string> calls;
    };
    // The steps build on one another: a toggle is expected only where a lamp's state differs from
    // the step before. Going from 200 to 255 stays lit and sends nothing, while 255 to 128 puts
    // the lamp out.
    const Step steps[] = {
        {0, 0, 0, {}},
        {0, 200, 0, {"toggle CapsLock"}},
        {0, 200, 0, {}},  // staying lit sends nothing
        {0, 255, 0, {}},
        {0, 128, 0, {"toggle CapsLock"}},  // 128 is not above the threshold
        {129, 0, 255, {"toggle NumLock", "toggle ScrollLock"}},
        {129, 129, 255, {"toggle CapsLock"}},
        {0, 0, 0, {"toggle NumLock", "toggle CapsLock", "toggle ScrollLock"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.ch509) + " " + std::to_string(step.ch510) + " " +
                     std::to_string(step.ch511));
        DmxUniverse frame{};
        // Channels count from 1 and the array from 0, so channel 509 is index 508.
        frame[508] = static_cast<std::uint8_t>(step.ch509);
        frame[509] = static_cast<std::uint8_t>(step.ch510);
        frame[510] = static_cast<std::uint8_t>(step.ch511);
        keys->updateKeyboardLamps(frame);
        EXPECT_EQ(takeCalls(), step.calls);
        // Same order as the channels: Num Lock, Caps Lock, Scroll Lock. The comparison is strict,
        // so 129 is the lowest value that lights a lamp.
        const std::array<bool, 3> lit{step.ch509 > 128, step.ch510 > 128, step.ch511 > 128};
        EXPECT_EQ(keys->ledState(), lit);
    }
}

TEST_F(KeyboardKeysTest, TheCycleDisplayDrivesTheLampsOnlyWhileTheLedSignalsAreOn) {
    DmxUniverse frame{};
    frame[509] = 200;
    // Goes through cycleDisplay and not updateKeyboardLamps, because it is the former that looks
    // at the setting. With the setting off, a lit channel sends nothing.
    keys->cycleDisplay(frame);
    EXPECT_TRUE(takeCalls().empty());

    keys->ledSignalsAction()->trigger();
    EXPECT_EQ(config.ledSignals, 1);
    EXPECT_TRUE(keys->ledSignalsAction()->isChecked());
    keys->cycleDisplay(frame);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"toggle CapsLock"});

    keys->ledSignalsAction()->trigger();
    EXPECT_EQ(config.ledSignals, 0);
    EXPECT_FALSE(keys->ledSignalsAction()->isChecked());
    // A fall from 200 to 0 would toggle Caps Lock if the signals were still on. The empty record
    // below covers the switching off as well, which sends no toggle of its own.
    frame[509] = 0;
    keys->cycleDisplay(frame);
    EXPECT_TRUE(takeCalls().empty());

    // Only switching on tells the assignment, in a box without a caption.
    const auto shown = messages.messages();
    // The item was triggered twice, on and off, so a single message shows that switching off is
    // silent.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "DMX Channels assigned to LEDs.\n\nDMX Channel 509 = Num Lock\nDMX Channel 510 = "
              "Caps Lock\nDMX Channel 511 = Scroll Lock");
    EXPECT_EQ(shown[0].title, "");
}

TEST_F(KeyboardKeysTest, StartUpTakesTheKeypadAndSwitchesEveryLitLampOff) {
    struct Case {
        int numKeyboard, ledSignals;
        bool caps, num, scroll;
        std::vector<std::string> toggles;
    };
    const Case cases[] = {
        {0, 0, true, true, true, {}},
        {0, 1, true, false, true, {"toggle CapsLock", "toggle ScrollLock"}},
        {1, 1, true, true, true, {"toggle CapsLock", "toggle NumLock", "toggle ScrollLock"}},
        {1, 0, false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numKeyboard) + std::to_string(c.ledSignals));
        // Each case has its own keyboard, configuration and menu, so lock states and calls do not
        // carry over from one to the next.
        RecordingKeyboard board;
        board.setLockOn(LockKey::CapsLock, c.caps);
        board.setLockOn(LockKey::NumLock, c.num);
        board.setLockOn(LockKey::ScrollLock, c.scroll);
        ConfigData configured;
        configured.numKeyboard = c.numKeyboard;
        configured.ledSignals = c.ledSignals;
        QMenu configuration;
        KeyboardKeys started(board, configured, bus);
        started.addMenuItems(configuration);
        started.startUp();

        std::vector<std::string> toggles;
        int registrations = 0;
        // Start-up mixes both kinds of call in one record, so they are told apart by prefix: rfind
        // with position 0 matches at the start of the text only. Toggles keep their order and
        // registrations are just counted.
        for (const std::string& call : board.calls) {
            if (call.rfind("toggle ", 0) == 0) {
                toggles.push_back(call);
            } else if (call.rfind("register ", 0) == 0) {
                ++registrations;
            }
        }
        EXPECT_EQ(toggles, c.toggles);
        EXPECT_EQ(registrations, c.numKeyboard ? kKeypadKeys : 0);
        EXPECT_EQ(started.numKeysAction()->isChecked(), c.numKeyboard != 0);
        EXPECT_EQ(started.ledSignalsAction()->isChecked(), c.ledSignals != 0);
        // With the signals on, all three locks must end up off, which agrees with the all-false
        // ledState() below. With them off, the locks stay as the user had them, as the first case
        // shows with three lit lamps and no toggle.
        if (c.ledSignals) {
            EXPECT_FALSE(board.lockKeyOn(LockKey::CapsLock));
            EXPECT_FALSE(board.lockKeyOn(LockKey::NumLock));
            EXPECT_FALSE(board.lockKeyOn(LockKey::ScrollLock));
        }
        EXPECT_EQ(started.ledState(), (std::array<bool, 3>{}));
    }
}

TEST_F(KeyboardKeysTest, TheMenuItemRegistersAndReleasesTheKeypadsHotKeys) {
    keys->numKeysAction()->trigger();
    EXPECT_EQ(config.numKeyboard, 1);
    EXPECT_TRUE(keys->numKeysAction()->isChecked());
    // The identifiers run from 1 to 15, and a digit's identifier is one more than the digit:
    // Digit5 is registered as 6.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "register 1 Digit0", "register 2 Digit1", "register 3 Digit2",
                               "register 4 Digit3", "register 5 Digit4", "register 6 Digit5",
                               "register 7 Digit6", "register 8 Digit7", "register 9 Digit8",
                               "register 10 Digit9", "register 11 Multiply", "register 12 Decimal",
                               "register 13 Plus", "register 14 Minus", "register 15 Divide"}));

    keys->numKeysAction()->trigger();
    EXPECT_EQ(config.numKeyboard, 0);
    EXPECT_FALSE(keys->numKeysAction()->isChecked());
    std::vector<std::string> released;
    for (int id = 1; id <= kKeypadKeys; ++id) {
        released.push_back("release " + std::to_string(id));
    }
    EXPECT_EQ(takeCalls(), released);
}

TEST_F(KeyboardKeysTest, ARefusedRegistrationIsNotReported) {
    // Makes the keyboard turn down the registrations. The setting must still come on, and the user
    // gets no message about it.
    keyboard.acceptRegistration = false;
    keys->setNumKeys(true);
    settle();
    EXPECT_TRUE(keys->numKeysOn()) << "the key filter then serves the keypad";
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(KeyboardKeysTest, HotKeysBecomeKeypadRequestsAndVolumeSteps) {
    keys->setNumKeys(true);
    settle();
    // Drops the registration calls, so that the first case sees only what its own key causes.
    takeCalls();
    struct Case {
        int id;
        bool repeat;
        std::vector<RecordingBus::Record> sent;
        std::vector<std::string> calls;
    };
    // A digit's request carries the identifier less one, so 6 asks for 5 and 10 for 9. Multiply
    // (11) and Decimal (12) carry 0x6A and 0x6E. Plus and Minus send no request but press a volume
    // key, after releasing the opposite one, and they also act on repeats so that holding the key
    // keeps changing the volume.
    const Case cases[] = {
        {6,
         false,
         {{MessageKind::Request, 5, RequestSelector::Keypad}},
         {}},               // keypad 5 while another program has the focus
        {6, true, {}, {}},  // a held key asks once
        {1, false, {{MessageKind::Request, 0, RequestSelector::Keypad}}, {}},
        {10, false, {{MessageKind::Request, 9, RequestSelector::Keypad}}, {}},
        {11, false, {{MessageKind::Request, 0x6A, RequestSelector::Keypad}}, {}},
        {12, false, {{MessageKind::Request, 0x6E, RequestSelector::Keypad}}, {}},
        {13, false, {}, {"release VolumeDown", "press VolumeUp", "release VolumeUp"}},
        {13, true, {}, {"release VolumeDown", "press VolumeUp", "release VolumeUp"}},
        {14, false, {}, {"release VolumeUp", "press VolumeDown", "release VolumeDown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.repeat ? " repeat" : ""));
        bus.sent.clear();
        keyboard.deliverHotKey(c.id, c.repeat);
        settle();
        EXPECT_EQ(bus.sent, c.sent);
        EXPECT_EQ(takeCalls(), c.calls);
    }
    // Keypad requests go through send(), never through post(), in all the cases above.
    EXPECT_TRUE(bus.posted.empty());
}

TEST_F(KeyboardKeysTest, ReleasedHotKeysAtTheEndKeepTheSetting) {
    keys->setNumKeys(true);
    takeCalls();
    // Destroying the object releases the hot keys, one call for each. Unlike the menu item, which
    // also writes 0 to the setting, this leaves `numKeyboard` at 1.
    keys.reset();
    EXPECT_EQ(keyboard.calls.size(), static_cast<std::size_t>(kKeypadKeys));
    EXPECT_FALSE(keyboard.registered(6));
    EXPECT_EQ(config.numKeyboard, 1) << "config.dat keeps the keypad switched on";
}

}  // namespace
}  // namespace tarvolin::testing
