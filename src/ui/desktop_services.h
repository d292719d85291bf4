// What the main window asks of the world outside its own state: file dialogs, the restart of the
// machine and the devices other parts of the program drive. Each has a working default; tests
// replace them with scripted ones.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin {

struct AudioGainSettings;
struct NoSignalWatch;
class DebugInfoRows;
struct ConfigData;
struct InterfaceList;
class LptOutput;
class SoundPlayer;
class SpeedTables;
class UsbDmxInterface;
class WaveCapture;
class Show;

// The project open and save dialogs ("Tarvolin (*.tvl)" and "All files (*.*)", extension
// "tvl", starting in the working directory, overwriting asks first).
class ProjectFileDialogs {
public:
    virtual ~ProjectFileDialogs() = default;
    // The chosen path, or nothing when cancelled. Window thread.
    virtual std::optional<std::string> openProject(QWidget* owner) = 0;
    virtual std::optional<std::string> saveProjectAs(QWidget* owner) = 0;
};

class QtProjectFileDialogs final : public ProjectFileDialogs {
public:
    std::optional<std::string> openProject(QWidget* owner) override;
    std::optional<std::string> saveProjectAs(QWidget* owner) override;
};

// Restarting the machine after an unrecoverable USB or cycle failure. The command is run
// directly (no shell), so nothing in it is interpreted.
class SystemRestarter {
public:
    virtual ~SystemRestarter() = default;
    // Requests the restart; false when the command could not be started. Window thread.
    virtual bool restart() = 0;
};

class CommandRestarter final : public SystemRestarter {
public:
    // The system's reboot command unless another is given (program first, then arguments).
    explicit CommandRestarter(std::vector<std::string> command = defaultCommand());
    bool restart() override;
    const std::vector<std::string>& command() const { return command_; }

    static std::vector<std::string> defaultCommand() { return {"systemctl", "reboot"}; }
    // A command from a setting: words separated by spaces; empty text gives the default.
    static std::vector<std::string> parseCommand(const std::string& text);

private:
    std::vector<std::string> command_;
};

// The devices the start-up and shut-down steps open and close. The default has none: no
// parallel port, no USB interface.
class DesktopDevices {
public:
    virtual ~DesktopDevices() = default;
    // The show these devices belong to, which the main window then drives; null: the window
    // assembles its own over no devices.
    virtual Show* desktopShow() { return nullptr; }
    using QueueMessageFn = std::function<void(const std::string& text, const std::string& title)>;

    virtual void selectParallelPort(int /*port*/) {}
    // The sound input the Audio Setting window lists and drives; null: the program has none.
    virtual WaveCapture* soundCapture() { return nullptr; }
    // Opens the wave input with the configured card and line, falling back as the start-up steps
    // say (the configured values then become 0); problems are queued as messages and added to
    // the start-up log.
    virtual void startSound(ConfigData& /*config*/, const QueueMessageFn& /*queue*/,
                            std::string& /*startLog*/) {}
    // Watches the sound input: a lost one is reported and opened again (see
    // WaveCapture::superviseDevice). Window thread, a few times a second.
    virtual void superviseSound() {}
    // The player of the latency test's tone, stopped when a test is broken off; null: none.
    virtual SoundPlayer* soundPlayer() { return nullptr; }
    // The number of USB-DMX512 interfaces opened (0 when OUT 1 could not be opened).
    virtual int openInterfaces(const ConfigData& /*config*/) { return 0; }
    virtual void closeInterfaces() {}
    virtual void switchDmxInputOff() {}
    virtual void parallelPortOff() {}
    // The analysis' gain and equaliser settings, or null without an analysis.
    virtual AudioGainSettings* analysisSettings() { return nullptr; }
    // The watch that switches to the reserve recording input when the main one stays silent,
    // or null without an analysis.
    virtual NoSignalWatch* noSignalWatch() { return nullptr; }
    // "Reserve Audio Input" checked (the reserve input at once, the watch off) or unchecked.
    // Window thread.
    virtual void chooseReserveInput(bool /*on*/) {}
    // The no-signal box's Cancel: the main input again, and the watch starts afresh. Window
    // thread.
    virtual void returnToMainInput() {}
    // The Debug Info window's rows the analysis publishes into while that window is open (null:
    // none). Window thread, while no cycle runs.
    virtual void setDebugRows(DebugInfoRows* /*rows*/) {}
    // The USB-DMX512 driver and the interfaces openInterfaces found, for the interface menus;
    // null without a driver.
    virtual UsbDmxInterface* usbInterface() { return nullptr; }
    virtual const InterfaceList* interfaceList() const { return nullptr; }
    // The parallel-port lights, for the "LPT Port OUT" menu; null without one.
    virtual LptOutput* lptOutput() { return nullptr; }
    // The output speed tables the devices' stages limit with, or null: the window keeps its own.
    virtual SpeedTables* speedTables() { return nullptr; }
};

// The configured input volume, Auto Volume Adjusting (with its maximum gain) and the equaliser
// switch, as the analysis takes them until the audio settings window hands over its own.
void ApplyConfigToAnalysis(const ConfigData& config, AudioGainSettings& settings);
// The configured reserve input and the silence that switches to it. Before the cycle runs.
void ApplyConfigToWatch(const ConfigData& config, NoSignalWatch& watch);

}  // namespace tarvolin
