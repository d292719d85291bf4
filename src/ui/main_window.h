// The main window: the symptom list and its commands, RUN / Fixed DMX / Blackout, the File menu,
// the start-up and shut-down steps and the handlers of the engine's messages (failure recovery,
// requests, reloads, the cycle display).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/debug_info.h"
#include "engine/dj_button_bank.h"
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/message_bus.h"
#include "engine/show.h"
#include "engine/statistics_log.h"
#include "persistence/config_file.h"
#include "persistence/project_file.h"
#include "symptoms/slot_loop.h"
#include "symptoms/symptom_table.h"
#include "symptoms/time_reloader_bus_host.h"
#include "ui/desktop_services.h"
#include "ui/message_box.h"
#include "ui/window_layouts.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace tarvolin {

class AudioSettingsDialog;
class SceneWindow;
class ToolTipsEditor;
class ReceivingChannelsDialog;
class NetworkOutputWindow;
class SpeedTables;
class DebugInfoWindow;
class InfoBar;
class DmxOutputWindow;
class SymptomLevelBars;
class DmxMenus;
class GraphWindows;
class StageView;
class FtdiDriver;
class InterfaceMenus;
class KeyboardKeys;
class KeyboardServices;
class RealtimeGrant;
class LptOutput;
class ParallelPortOpener;
class UsbDmxInterface;
class EngineClock;
class ManualBpmWindow;
class DjWindow;
class QtMessageBus;
class SymptomListModel;
class NoticeArea;
struct SharedDetectorState;
struct WebAddresses;

// The symptom setting window as the list commands see it (the window itself comes with its own
// part of the program). closeSettingFirst asks it before a command renumbers rows.
class SymptomSettingLink {
public:
    virtual ~SymptomSettingLink() = default;
    virtual bool exists() const = 0;
    virtual int editedRow() const = 0;  // -1 when it edits none
    virtual bool changed() const = 0;
    virtual QString title() const = 0;
    virtual void apply() = 0;
    virtual void destroyWindow() = 0;
    // "Setup" on row `row`.
    virtual void open(int row) = 0;
};

struct DesktopOptions {
    std::string programDirectory;    // home of config.dat, last.tvl, statistic.txt
    std::string commandLineProject;  // as given; double quotes are removed
    EngineClock* clock = nullptr;    // nullptr: the real clock
    // The show the window drives; nullptr: the devices' show, else one of the window's own.
    Show* show = nullptr;
    CycleStages* stages = nullptr;  // nullptr: the show's stages (tests hand in scripted ones)
    ProjectFileDialogs* dialogs = nullptr;
    SystemRestarter* restarter = nullptr;
    DesktopDevices* devices = nullptr;
    // Told of every request for the DJ buttons, keys and windows of other parts (its value and
    // the number of its RequestSelector), after the main window has carried out its own part of it.
    std::function<void(int, int)> djRequest;
    // A received DMX frame for the scene window, with the receive count.
    std::function<void(const DmxUniverse&, int)> dmxFrameToSceneWindow;
    // The "Set output channels" and "Set channels receiving" items of the interface menus
    // (command id); their windows come with other parts of the program.
    std::function<void(int)> channelWindowCommand;
    // Whether RUN and auto-run may start the periodic timer (tests drive cycles themselves).
    bool startTimer = true;
    // Keypad hot keys, keyboard lamps and volume keys; nullptr: a keyboard without them.
    KeyboardServices* keyboard = nullptr;
    // Raises the cycle's and the capture's threads to real time when they cannot themselves
    // (RealtimeKit); may be null.
    RealtimeGrant* realtime = nullptr;
};

class MainWindow final : public QMainWindow, public MessageHandler {
    Q_OBJECT
public:
    explicit MainWindow(DesktopOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up steps, in order. Window thread, before the window is shown.
    void initialise();
    // Saves the last project and the configuration, stops the timers, the remote control and
    // the show's threads; ending the window is left to the caller.
    void shutDown();

    // MessageHandler: window thread.
    int handleMessage(const Message& message) override;

    // Commands (buttons, menu, keys).
    void onAdd();
    void onRemove();
    void onRemoveAll();
    void onReset();
    void onSceneReset();
    void onSetup();
    void onCopy();
    void onMoveUp();
    void onMoveDown();
    void onRun();
    void onFixedDmx();
    void onBlackout();
    void onNewProject();
    void onOpenProject();
    void onInsertProject();
    enum class SaveResult { Saved, NotSaved, Cancelled, Failed };
    SaveResult onSaveProject();
    SaveResult onSaveProjectAs();
    // "Do you like save changes?"
    SaveResult askSaveChanges();

    // The watchdog's timer event (timer 3); the timer calls it every 8 s.
    void watchdogTick();
    // Shows the messages queued during start-up (timer 30).
    void showQueuedMessages();
    // Statistics timers 1 (every configured interval) and 2 (once, 2 s after start-up): each
    // writes the periodic statistics line; writeStatisticsLine also ends the shut-down's log.
    void statisticsTimerTick(int timer);
    void writeStatisticsLine();
    const QTimer& statisticsTimer(int timer) const {
        return timer == 2 ? statisticsTimer2_ : statisticsTimer1_;
    }
    void queueMessage(const std::string& text, const std::string& title);

    // Parts other windows and tests reach.
    // The show this window is the view and controller of.
    Show& liveShow() { return show_; }
    SymptomTable& table() { return table_; }
    SymptomRowStates& rowStates() { return rowStates_; }
    ProjectRecords& records() { return records_; }
    EngineState& engineState() { return state_; }
    MessageBus& bus();
    ConfigData& config() { return config_; }
    SymptomListModel& listModel() { return *model_; }
    QTableView& listView() { return *list_; }
    QComboBox& kindList() { return *kinds_; }
    QPushButton& runButton() { return *runButton_; }
    QPushButton& fixedDmxButton() { return *fixedButton_; }
    QPushButton& blackoutButton() { return *blackoutButton_; }
    const std::string& projectPath() const { return projectPath_; }
    const std::vector<std::pair<std::string, std::string>>& queuedMessages() const {
        return queued_;
    }
    bool watchdogRunning() const { return watchdog_.isActive(); }
    // The start-up notices (missing hardware, first start) the window shows without a box.
    NoticeArea& noticeArea() { return *notices_; }
    bool engineStarted() const { return engineStarted_; }
    MessageBox* errorBox() const { return errorBox_; }
    MessageBox* inputBox() const { return inputBox_; }
    int interfaceEnabled() const { return interfaceEnabled_; }
    void setSettingLink(SymptomSettingLink* link) { setting_ = link; }
    // "Scene Setting" (F4): creates the scene window once, then shows it with its output stopped.
    void onSceneSetting();
    SceneWindow* sceneWindow() const { return sceneWindow_; }
    // The "Configuration" menu and its DMX sub-menus (filled at start-up).
    QMenu* configurationMenu() const { return configMenu_; }
    DmxMenus& dmxMenus() { return *dmxMenus_; }
    InterfaceMenus* interfaceMenus() const { return interfaceMenus_.get(); }
    QAction* sceneSettingAction() const { return sceneAction_; }
    // The satellite windows' items and the help items.
    QMenu* windowsMenu() const { return windowsMenu_; }
    // "Reserve Audio Input" in the "Configuration" menu.
    QAction* reserveInputAction() const { return reserveInputAction_; }
    // Configuration -> "Ableton Link" -> "Off", "Follow" or "Lead".
    QAction* linkAction(LinkMode mode) const { return linkActions_[static_cast<int>(mode)]; }
    void onReserveAudioInput();
    // Keypad hot keys, keyboard lamps and volume keys ("Enable NUM Keyb", "Enable LED Signals").
    KeyboardKeys& keyboardKeys() { return *keys_; }
    QMenu* helpMenu() const { return helpMenu_; }
    // The monitoring windows ("Info Bar", "DMX512 Output", "Basic Calculations"), each created on
    // first use, and the "Windows Layout" items.
    void onInfoBar();
    void onOutputWindow();
    void onBasicCalculations();
    // "Manual BPM": the window is created once and shown again after.
    void onManualBpm();
    // "DJ Buttons": the window is created once and shown again after.
    void onDjButtons();
    DjWindow* djWindow() const { return djWindow_; }
    ManualBpmWindow* manualBpmWindow() const { return manualBpmWindow_; }
    // True while BPM III follows the tempo of the Manual BPM window.
    bool manualTempoInUse() const;
    // A tap of "Beat / Start", from the tap key whether or not the window shows.
    void tapTempo();
    // The Manual BPM window, created hidden on first use.
    ManualBpmWindow& manualBpm();
    // Configuration → "OSC…": the dialog, then its choice applied and kept.
    void onOscSettings();
    QAction* oscSettingsAction() const { return oscAction_; }
    void onWindowsLayout(WindowLayout layout);
    InfoBar* infoBar() const { return infoBar_; }
    DmxOutputWindow* outputWindow() const { return outputWindow_; }
    DebugInfoWindow* debugWindow() const { return debugWindow_; }
    GraphWindows& graphWindows() const { return *graphs_; }
    // "Stage View": the patched fixtures drawn live.
    StageView& stageView() const { return *stage_; }
    DebugInfoRows& debugRows() { return debugRows_; }
    QAction* infoBarAction() const { return infoBarAction_; }
    QAction* outputWindowAction() const { return outputAction_; }
    QAction* basicCalculationsAction() const { return debugAction_; }
    QMenu* windowsLayoutMenu() const { return layoutMenu_; }
    // The small tools: "Tool Tip Editor", "Find DMX Channel" (the dialog, then the search for
    // the channel it gives), "About", "Help" (F1) and "Online Help".
    void onToolTipEditor();
    void onFindDmxChannel();
    // "Dip Switch": converts between addresses and DIP switch positions (modal).
    void onDipSwitch();
    void findDmxChannelCommand(int channel);
    void onAbout();
    void onHelp();
    void onOnlineHelp();
    ToolTipsEditor* toolTipsEditor() const { return toolTipsEditor_; }
    // The Audio Setting window: created hidden at start-up, shown by "Audio Setting" and F3.
    void onAudioSetting();
    AudioSettingsDialog* audioWindow() const { return audioWindow_; }
    QAction* audioSettingAction() const { return audioAction_; }
    // The cycle-display work of the cycle-done message.
    void cycleDisplay();
    // Selects exactly the given rows and puts the selection mark on the last of them.
    void selectRows(const std::vector<int>& rows);

    // The DMX setting windows ("Speed DMX Output", "Set output channels" of OUT 1 and OUT 2, "Set
    // channels receiving") and the speed tables the cycle limits with, kept for the whole run.
    void onSpeedDmx();
    void onChannelWindowCommand(int command);
    SpeedTables& speedTables() { return *speed_; }
    QAction* speedDmxAction() const { return speedAction_; }
    ReceivingChannelsDialog* receivingWindow() const { return receivingWindow_; }
    // "Network Output…": the running show's Art-Net and sACN receivers (modeless, made on first
    // use).
    void onNetworkOutput();
    NetworkOutputWindow* networkOutputWindow() const { return networkWindow_; }

private:
    void buildDmxWindowMenus();
    NetworkOutputWindow* networkWindow_ = nullptr;
    SpeedTables* speed_ = nullptr;
    QAction* speedAction_ = nullptr;
    ReceivingChannelsDialog* receivingWindow_ =
        nullptr;  // a child of this window, created on first use

signals:
    void shutDownStep(const QString& step);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The numeric keypad, while "Enable NUM Keyb" is on: digits, "*" and "." become requests
    // from every window of the program.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void setTitle(const std::string& title);
    int selectionMark() const;
    std::vector<int> selectedRows() const;
    bool closeSettingFirst(int fromRow);  // for rows >= fromRow; -1 for any row
    void insertEmptyRowOnly();
    void rebuildList(const ProjectReadInfo& info, bool insert);
    // `refused` (when given) tells a refused file, whose reason was shown, from a missing one.
    bool loadProject(const std::string& path, bool insert, bool fromOpenDialog,
                     bool* refused = nullptr);
    bool saveProject(const std::string& path);
    bool copyCommand(int offset);
    void removeRowsFrom(const std::vector<int>& rows);
    void startWatchdog();
    void onFailure(const FailureReport& report);
    void showErrorBox(const QString& text, const char* restartLogText, bool restartWatchdog);
    void onRequest(const Request& request);
    // A DJ button's toggle (selector 2) or step request (keypad "."), then the hook.
    void onDjRequest(int index, int selector);
    void openDjProject(const std::string& path);
    void onSavedFile(const SavedFile& saved);
    void onSceneEditRequest(const SceneEditRequest* request);
    void onDmxFrame();
    void runTimingTest();
    void buildDmxMenus();
    void onDmxMenuCommand(int command);
    void logStatistic(const std::string& text);
    // The small tools: their menu items, the editor created hidden at start-up, the open edit
    // stored before the project is written, the texts and format version of a read project.
    void buildToolMenus();
    void createToolTipsEditor();
    void storeToolTipEdit();
    void toolTipsReplaced(const ProjectReadInfo& info);
    WebAddresses webAddresses() const;
    ToolTipsEditor* toolTipsEditor_ = nullptr;  // a child of this window
    int projectFormatVersion_ = 0;              // as the last project read gave it

    DesktopOptions options_;
    EngineClock* clock_;
    std::unique_ptr<ProjectFileDialogs> ownDialogs_;
    std::unique_ptr<SystemRestarter> ownRestarter_;
    std::unique_ptr<DesktopDevices> ownDevices_;

    // The show this window is the view and controller of, and the parts of it the window's
    // code works with.
    std::unique_ptr<Show> ownShow_;
    Show& show_;
    SymptomTable& table_;
    SymptomRowStates& rowStates_;
    ProjectRecords& records_;
    EngineState& state_;
    ConfigData& config_;
    StatisticsLog& log_;
    std::unique_ptr<QtMessageBus> bus_;
    std::unique_ptr<InterfaceMenus> interfaceMenus_;
    UsbDmxInterface* usb_ = nullptr;
    LptOutput* lpt_ = nullptr;
    QMenu* configMenu_ = nullptr;
    QMenu* windowsMenu_ = nullptr;
    QAction* reserveInputAction_ = nullptr;
    void buildReserveInputItem();
    std::array<QAction*, 3> linkActions_{};
    void buildLinkMenu();
    QMenu* helpMenu_ = nullptr;
    DmxMenus* dmxMenus_ = nullptr;
    // Keypad hot keys, keyboard lamps and volume keys; the keyboard outlives what uses it.
    std::unique_ptr<KeyboardServices> noKeyboard_;
    std::unique_ptr<KeyboardKeys> keys_;
    bool engineStarted_ = false;
    // "Cycle: ...", a line break and "Capture: ..." as the Info Bar shows them, once the engine
    // started.
    std::string schedulingLine_;
    // The cycle's texts, each formatted into the same string when it is about to be shown: the
    // tempo every cycle, the Info Bar's timing texts every kTimingTextsMs on the engine clock,
    // the latency test's figures when a tone heard changed them.
    static constexpr double kTimingTextsMs = 250.0;
    CycleTexts cycleTexts_;
    bool timingTextsShown_ = false;
    std::int64_t timingTextsShownAt_ = 0;
    bool latencyShown_ = false;
    std::array<double, 3> shownLatency_{};  // min, max, average
    int interfaceEnabled_ = 0;
    DmxUniverse dmxInputFrame_{};
    std::string projectPath_;
    std::string commandLineProject_;
    std::string startLog_;
    std::vector<std::pair<std::string, std::string>> queued_;
    bool shutDownDone_ = false;

    QTimer statisticsTimer1_;
    QTimer statisticsTimer2_;
    QTimer watchdog_;
    QTimer messageTimer_;
    QTimer soundWatch_;  // the sound input's supervision, from the moment it records

    QPointer<MessageBox> errorBox_;
    QPointer<MessageBox> inputBox_;
    SymptomSettingLink* setting_ = nullptr;
    SceneWindow* sceneWindow_ = nullptr;  // a child of this window, created on first use
    QAction* sceneAction_ = nullptr;
    std::unique_ptr<SymptomSettingLink> ownSetting_;  // created on the first "Setup"
    // The monitoring windows (children of this window) and their menu items; the Debug Info
    // rows the cycle publishes into while that window is open.
    DebugInfoRows debugRows_;
    InfoBar* infoBar_ = nullptr;
    ManualBpmWindow* manualBpmWindow_ = nullptr;
    DjWindow* djWindow_ = nullptr;
    QAction* djAction_ = nullptr;
    QAction* manualBpmAction_ = nullptr;
    DmxOutputWindow* outputWindow_ = nullptr;
    DebugInfoWindow* debugWindow_ = nullptr;
    QAction* infoBarAction_ = nullptr;
    QAction* outputAction_ = nullptr;
    QAction* debugAction_ = nullptr;
    QMenu* layoutMenu_ = nullptr;
    void buildMonitoringMenus();
    // Graph windows: the menu items, F2 on the symptom list, and a row's graph (F2, the symptom
    // setting window's "Graph"); rows without a symptom open nothing.
    void buildGraphMenus();
    void openSymptomGraph(int row);
    GraphWindows* graphs_ = nullptr;  // a child of this window
    StageView* stage_ = nullptr;      // a child of this window
    void showCycleOnMonitors(const CycleReport& report);
    // The Audio Setting window: its menu item, its creation with the sound input of start-up,
    // its choices taken into the configuration at shut-down, the latency figures on it.
    void buildAudioMenu();
    void buildTempoMenu();
    // OSC: the menu item, the choice of the settings file at start-up, its end at shut-down,
    // and a remote's command carried out through the window's own buttons and windows.
    void buildRemoteMenu();
    void startRemoteControl();
    void stopRemoteControl();
    void onRemoteCommand(const RemoteCommand& command);
    QAction* oscAction_ = nullptr;
    void buildDjMenu();
    // After a project was read: its DJ rows, and the window when it has buttons.
    void showDjButtonsOfProject(int rows);
    // The DJ window's buttons and title after a switch or a step.
    void showDjState(bool stepped);
    // "Setup" on a Time Reloader row: its Reload Project Setting dialog. False for other kinds.
    bool openReloaderSetting(int row);
    void createAudioWindow();
    void takeAudioChoices();
    void showCycleOnAudioWindow(const CycleReport& report);
    AudioSettingsDialog* audioWindow_ = nullptr;  // a child of this window
    QAction* audioAction_ = nullptr;

    SymptomListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    SymptomLevelBars* levelBars_ = nullptr;
    QComboBox* kinds_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* fixedButton_ = nullptr;
    QPushButton* blackoutButton_ = nullptr;
    QLabel* status1_ = nullptr;
    QLabel* status2_ = nullptr;
    NoticeArea* notices_ = nullptr;
};

}  // namespace tarvolin
