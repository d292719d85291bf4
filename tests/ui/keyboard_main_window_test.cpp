// The keypad, lamp and volume keys as the main window uses them: the configured state taken at
// start-up, the items in the "Configuration" menu and what "config.dat" keeps of them, the lamps
// from the frame each cycle sent, and keypad plus and minus through the key filter.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <utility>

#include "audio/windows/manual_bpm_window.h"
#include "persistence/config_file.h"
#include "platform/fakes/recording_keyboard.h"
#include "ui/keyboard_keys.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

class KeyboardMainWindowTest : public DesktopFixture {
protected:
    MainWindow& start(const ConfigData& config) {
        EXPECT_TRUE(WriteConfig(folder, config));
        DesktopOptions options = fixtureOptions();
        options.keyboard = &keyboard;
        return startWindow(std::move(options));
    }
    QAction* item(const char* caption) const {
        for (QAction* a : window->configurationMenu()->actions()) {
            if (ItemText(*a) == QLatin1String(caption)) {
                return a;
            }
        }
        return nullptr;
    }
    std::vector<std::string> takeCalls() { return std::exchange(keyboard.calls, {}); }

    RecordingKeyboard keyboard;
};

TEST_F(KeyboardMainWindowTest, StartUpTakesTheConfiguredKeysAndConfigKeepsTheMenuChoice) {
    ConfigData config;
    config.numKeyboard = 1;
    config.ledSignals = 1;
    keyboard.setLockOn(LockKey::NumLock, true);
    MainWindow& w = start(config);

    const auto calls = takeCalls();
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(kKeypadKeys) + 1);
    EXPECT_EQ(calls.front(), "register 1 Digit0");
    EXPECT_EQ(calls[kKeypadKeys - 1], "register 15 Divide");
    EXPECT_EQ(calls.back(), "toggle NumLock") << "the lit lamp is put out";
    ASSERT_NE(item("Enable NUM Keyb"), nullptr);
    ASSERT_NE(item("Enable LED Signals"), nullptr);
    EXPECT_TRUE(item("Enable NUM Keyb")->isChecked());
    EXPECT_TRUE(item("Enable LED Signals")->isChecked());

    item("Enable NUM Keyb")->trigger();
    EXPECT_FALSE(keyboard.registered(1));
    messages.shown.clear();
    item("Enable LED Signals")->trigger();
    EXPECT_TRUE(messages.shown.empty()) << "switching off tells nothing";
    w.shutDown();
    ConfigData written;
    ASSERT_EQ(ReadConfig(folder, written), ConfigReadResult::Read);
    EXPECT_EQ(written.numKeyboard, 0);
    EXPECT_EQ(written.ledSignals, 0);
}

TEST_F(KeyboardMainWindowTest, LampsFollowTheFrameEachCycleSent) {
    ConfigData config;
    config.ledSignals = 1;
    MainWindow& w = start(config);
    takeCalls();
    auto sent = [&](std::uint8_t capsChannel) {
        CycleReport report;
        report.cycleNumber = 1;
        report.sentFrame[509] = capsChannel;  // channel 510
        w.engineState().publication.publish(report);
        w.bus().send(Message{CycleDone{}});
    };
    sent(200);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"toggle CapsLock"});
    sent(200);
    EXPECT_TRUE(takeCalls().empty());
    sent(128);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"toggle CapsLock"});

    w.keyboardKeys().onEnableLedSignals();  // off
    sent(255);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(KeyboardMainWindowTest, KeypadPlusRaisesAndMinusLowersTheVolumeThroughTheKeyFilter) {
    // The hot keys were refused, so the keypad reaches the program's windows.
    keyboard.acceptRegistration = false;
    MainWindow& w = start(ConfigData{});
    auto press = [&](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::KeypadModifier);
        QApplication::sendEvent(&w.listView(), &down);
    };
    press(Qt::Key_Plus);
    EXPECT_TRUE(takeCalls().empty()) << "NUM keyboard off";

    w.keyboardKeys().setNumKeys(true);
    takeCalls();
    press(Qt::Key_Plus);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"release VolumeDown", "press VolumeUp",
                                                     "release VolumeUp"}));
    press(Qt::Key_Minus);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"release VolumeUp", "press VolumeDown",
                                                     "release VolumeDown"}));
    // The minus of the main keyboard is not the keypad's.
    QKeyEvent mainMinus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier);
    QApplication::sendEvent(&w.listView(), &mainMinus);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(KeyboardMainWindowTest, KeypadSlashTapsTheManualTempoAsHotKeyAndInTheWindows) {
    ConfigData config;
    config.numKeyboard = 1;
    MainWindow& w = start(config);
    w.onManualBpm();
    ManualBpmWindow* tempo = w.manualBpmWindow();
    ASSERT_NE(tempo, nullptr);
    tempo->hide();  // the taps need no window on the screen
    const auto tap = [&](auto&& how) {
        clock.advanceMs(500);
        how();
        QApplication::processEvents();
        return tempo->bpmEdit().text().toStdString();
    };
    const auto hotKey = [&] { keyboard.deliverHotKey(HotKeyId(KeypadKey::Divide)); };
    const auto inWindow = [&] {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Slash, Qt::KeypadModifier);
        QApplication::sendEvent(&w.listView(), &down);
    };
    // The first accepted tap averages 500 ms with the empty ring, the third has four of them.
    EXPECT_EQ(tap(hotKey), "480.0");
    EXPECT_EQ(tap(inWindow), "480.0");
    EXPECT_EQ(tap(hotKey), "120.0");
    // A held key taps once.
    keyboard.deliverHotKey(HotKeyId(KeypadKey::Divide), true);
    QApplication::processEvents();
    EXPECT_EQ(tempo->bpmEdit().text(), QStringLiteral("120.0"));
}

}  // namespace
}  // namespace tarvolin::testing
