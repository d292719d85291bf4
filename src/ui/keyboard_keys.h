// The keyboard beyond the program's own windows: the numeric keypad taken as system-wide hot keys
// ("Enable NUM Keyb"), the Num, Caps and Scroll Lock lamps following channels 509..511 ("Enable
// LED Signals") and the system volume from keypad plus and minus. Hot keys become the same
// requests the main window's key filter makes of the keypad. Window thread only.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <string>

#include "platform/keyboard_services.h"
#include "scenes/scene_data.h"

class QAction;
class QMenu;
class QSocketNotifier;

namespace tarvolin {

struct ConfigData;
class MessageBus;

class KeyboardKeys final : public QObject {
    Q_OBJECT
public:
    static constexpr int kEnableNumKeyboard = 32848;
    static constexpr int kEnableLedSignals = 32860;
    // The channels the lamps follow: Num Lock, Caps Lock, Scroll Lock.
    static constexpr int kLampChannels[3] = {509, 510, 511};
    // A lamp is lit while its channel is above this.
    static constexpr std::uint8_t kLampThreshold = 128;

    // The two switches are `config`'s numKeyboard and ledSignals, so "config.dat" keeps what
    // the menu items last chose. Requests go to `bus`.
    KeyboardKeys(KeyboardServices& keyboard, ConfigData& config, MessageBus& bus,
                 QObject* parent = nullptr);
    ~KeyboardKeys() override;

    // "Enable NUM Keyb" and "Enable LED Signals", added to the "Configuration" menu.
    void addMenuItems(QMenu& configuration);

    // Start-up, once the configuration is read: the keypad taken when configured; with the LED
    // signals configured every lit lock lamp is switched off, so all three start off.
    void startUp();

    // Registers (on) or releases the keypad hot keys 1..14 and sets the item's check mark.
    void setNumKeys(bool on);
    // The menu items.
    void onEnableNumKeyboard();
    void onEnableLedSignals();

    // The lamps follow their channels in `frame` through the channels' changes only.
    void updateKeyboardLamps(const DmxUniverse& frame);
    // The cycle display's step: the lamps follow the sent frame while the LED signals are on.
    void cycleDisplay(const DmxUniverse& sentFrame);

    // A received hot key (repeats of a held key only repeat the volume keys).
    void onHotKey(const HotKeyEvent& event);

signals:
    // Keypad "/": a tap of the Manual BPM window's "Beat / Start", wherever the focus is.
    void tempoTapped();

public:
    // Keypad plus (raise) or minus (lower): the system volume key, from a hot key or from the
    // key filter.
    void stepVolume(bool raise);

    bool numKeysOn() const;
    bool ledSignalsOn() const;
    const std::array<bool, 3>& ledState() const { return ledState_; }
    QAction* numKeysAction() const { return numKeysAction_; }
    QAction* ledSignalsAction() const { return ledSignalsAction_; }

    // The assignment shown when the LED signals are switched on.
    static std::string ledMessageText();

private:
    void takeHotKeys();
    // Hot keys the platform read while answering another call wait in its queue without the
    // descriptor becoming readable; they are taken on the next turn of the event loop.
    void takeHotKeysLater();

    KeyboardServices& keyboard_;
    ConfigData& config_;
    MessageBus& bus_;
    std::array<bool, 3> ledState_{};
    QAction* numKeysAction_ = nullptr;
    QAction* ledSignalsAction_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    bool takeQueued_ = false;
};

}  // namespace tarvolin
