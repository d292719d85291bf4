/*
 * Turns keypad hot keys into bus requests, tempo taps and volume steps, and turns three channels
 * of the sent frame into lock key toggles. Hot keys arrive when the notifier fires or through a
 * queued call; both end in takeHotKeys(), which drains the platform's queue into onHotKey(). Each
 * call here that registers, toggles or presses keys also queues such a drain. The two switches
 * live in the shared configuration, and the menu check marks are set from it.
 */
#include "ui/keyboard_keys.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QSocketNotifier>

#include "engine/message_bus.h"
#include "persistence/config_file.h"
#include "platform/user_messages.h"

namespace tarvolin {

namespace {

// Index i ties this table to kLampChannels and ledState_, so all three must keep the same order.
constexpr LockKey kLampKeys[3] = {LockKey::NumLock, LockKey::CapsLock, LockKey::ScrollLock};

}  // namespace

KeyboardKeys::KeyboardKeys(KeyboardServices& keyboard, ConfigData& config, MessageBus& bus,
                           QObject* parent)
    : QObject(parent), keyboard_(keyboard), config_(config), bus_(bus) {
    // A negative descriptor leaves notifier_ null, and takeHotKeysLater() then queues nothing.
    const int fd = keyboard_.eventDescriptor();
    if (fd >= 0) {
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &KeyboardKeys::takeHotKeys);
    }
}

KeyboardKeys::~KeyboardKeys() {
    // The keypad goes back to the other programs; the setting itself stays for the next run.
    if (numKeysOn()) {
        // Released directly, since setNumKeys(false) would also clear the configured switch.
        for (int id = 1; id <= kKeypadKeys; ++id) {
            keyboard_.releaseHotKey(id);
        }
    }
}

void KeyboardKeys::addMenuItems(QMenu& configuration) {
    configuration.addSeparator();
    numKeysAction_ = configuration.addAction(QStringLiteral("Enable NUM &Keyb"));
    numKeysAction_->setData(kEnableNumKeyboard);
    numKeysAction_->setCheckable(true);
    numKeysAction_->setChecked(numKeysOn());
    connect(numKeysAction_, &QAction::triggered, this, &KeyboardKeys::onEnableNumKeyboard);
    ledSignalsAction_ = configuration.addAction(QStringLiteral("Enable L&ED Signals"));
    ledSignalsAction_->setData(kEnableLedSignals);
    ledSignalsAction_->setCheckable(true);
    ledSignalsAction_->setChecked(ledSignalsOn());
    connect(ledSignalsAction_, &QAction::triggered, this, &KeyboardKeys::onEnableLedSignals);
}

bool KeyboardKeys::numKeysOn() const {
    return config_.numKeyboard != 0;
}

bool KeyboardKeys::ledSignalsOn() const {
    return config_.ledSignals != 0;
}

void KeyboardKeys::startUp() {
    if (numKeysOn()) {
        setNumKeys(true);
    }
    if (ledSignalsOn()) {
        if (ledSignalsAction_) {
            ledSignalsAction_->setChecked(true);
        }
        // The platform call only toggles, so each lamp is read first; toggling an unlit one would
        // light it.
        for (LockKey key : {LockKey::CapsLock, LockKey::NumLock, LockKey::ScrollLock}) {
            if (keyboard_.lockKeyOn(key)) {
                keyboard_.toggleLockKey(key);
            }
        }
        takeHotKeysLater();
    }
    ledState_.fill(false);
}

void KeyboardKeys::setNumKeys(bool on) {
    config_.numKeyboard = on ? 1 : 0;
    // The action is null until addMenuItems() runs, which sets the check mark from the
    // configuration itself, so either order works.
    if (numKeysAction_) {
        numKeysAction_->setChecked(on);
    }
    for (int id = 1; id <= kKeypadKeys; ++id) {
        if (on) {
            // A refused key is left to the key filter, which acts while the switch is on.
            keyboard_.registerHotKey(id, KeypadKeyOfId(id));
        } else {
            keyboard_.releaseHotKey(id);
        }
    }
    takeHotKeysLater();
}

void KeyboardKeys::onEnableNumKeyboard() {
    // The new state comes from the configuration, not from the action's check mark, which Qt has
    // already flipped by the time triggered arrives. Calling setChecked() does not emit triggered,
    // so this does not recurse.
    setNumKeys(!numKeysOn());
}

void KeyboardKeys::onEnableLedSignals() {
    const bool on = !ledSignalsOn();
    config_.ledSignals = on ? 1 : 0;
    if (ledSignalsAction_) {
        ledSignalsAction_->setChecked(on);
    }
    if (on) {
        userMessages().inform(ledMessageText(), "");
    }
}

std::string KeyboardKeys::ledMessageText() {
    return "DMX Channels assigned to LEDs.\n\nDMX Channel 509 = Num Lock\nDMX Channel 510 = Caps "
           "Lock\nDMX Channel 511 = Scroll Lock";
}

void KeyboardKeys::updateKeyboardLamps(const DmxUniverse& frame) {
    bool toggled = false;
    for (std::size_t i = 0; i < 3; ++i) {
        // Channels count from 1 and the frame from 0: channel 509 is read at index 508. A level of
        // 128 is still off, 129 is on.
        const bool wanted = frame[static_cast<std::size_t>(kLampChannels[i] - 1)] > kLampThreshold;
        if (wanted == ledState_[i]) {
            continue;
        }
        // Remembers the state last asked for, so a steady channel toggles once rather than on
        // every cycle.
        ledState_[i] = wanted;
        keyboard_.toggleLockKey(kLampKeys[i]);
        toggled = true;
    }
    if (toggled) {
        takeHotKeysLater();
    }
}

void KeyboardKeys::cycleDisplay(const DmxUniverse& sentFrame) {
    if (ledSignalsOn()) {
        updateKeyboardLamps(sentFrame);
    }
}

void KeyboardKeys::stepVolume(bool raise) {
    const VolumeKey wanted = raise ? VolumeKey::Up : VolumeKey::Down;
    const VolumeKey other = raise ? VolumeKey::Down : VolumeKey::Up;
    keyboard_.releaseVolumeKey(other);
    keyboard_.pressVolumeKey(wanted);
    // A synthesised key left down repeats until it is released, which would run the volume to
    // its end; each step is a whole press.
    keyboard_.releaseVolumeKey(wanted);
    takeHotKeysLater();
}

void KeyboardKeys::onHotKey(const HotKeyEvent& event) {
    if (event.id < 1 || event.id > kKeypadKeys) {
        return;
    }
    const KeypadKey key = KeypadKeyOfId(event.id);
    // Handled before the repeat check, so holding plus or minus keeps stepping the volume.
    if (key == KeypadKey::Plus || key == KeypadKey::Minus) {
        stepVolume(key == KeypadKey::Plus);
        return;
    }
    // One request per press, as from the key filter: a held "*" must not flicker Fixed DMX.
    if (event.repeat) {
        return;
    }
    if (key == KeypadKey::Divide) {
        emit tempoTapped();
        return;
    }
    int w = 0;
    if (key == KeypadKey::Multiply) {
        w = RequestKey::KeypadMultiply;
    } else if (key == KeypadKey::Decimal) {
        w = RequestKey::KeypadDecimal;
    } else {
        // Relies on the digit enumerators being consecutive from Digit0, so that Digit7 gives 7.
        w = static_cast<int>(key) - static_cast<int>(KeypadKey::Digit0);
    }
    bus_.send(Message{Request{RequestSelector::Keypad, w}});
}

void KeyboardKeys::takeHotKeysLater() {
    if (takeQueued_ || !notifier_) {
        return;
    }
    takeQueued_ = true;
    QMetaObject::invokeMethod(this, &KeyboardKeys::takeHotKeys, Qt::QueuedConnection);
}

void KeyboardKeys::takeHotKeys() {
    // Cleared before draining, because a volume step inside onHotKey() may need to queue another
    // pass.
    takeQueued_ = false;
    std::array<HotKeyEvent, 16> events;
    std::size_t n = 0;
    do {
        // A full batch may mean more are waiting: 20 events come as 16 and then 4, which ends the
        // loop.
        n = keyboard_.takeHotKeys(events.data(), events.size());
        for (std::size_t i = 0; i < n; ++i) {
            onHotKey(events[i]);
        }
    } while (n == events.size());
}

}  // namespace tarvolin
