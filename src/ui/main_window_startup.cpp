// The start-up and shut-down steps, in their order.
#include "ui/main_window.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "audio/audio_analysis.h"
#include "dmx/interface_menus.h"
#include "dmx/lpt_output.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/program_directory.h"
#include "engine/statistics_line.h"
#include "persistence/settings_file.h"
#include "platform/clock.h"
#include "platform/user_messages.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/dmx_menus.h"
#include "ui/info_bar.h"
#include "ui/keyboard_keys.h"
#include "ui/main_window_internal.h"
#include "ui/notice_area.h"
#include "ui/process_priority.h"
#include "ui/qt_message_bus.h"
#include "ui/startup_notices.h"
#include "ui/symptom_list_model.h"
#include "ui/window_layouts.h"
#include "ui/window_placement.h"

namespace tarvolin {

using namespace main_window;

// --- Start-up and shut-down --------------------------------------------------------------------

void MainWindow::queueMessage(const std::string& text, const std::string& title) {
    queued_.emplace_back(text, title);
}

void MainWindow::showQueuedMessages() {
    messageTimer_.stop();
    // The start-up's notices go to the window's notice area and the statistics log, not into
    // boxes: without a sound card or an interface the window is usable at once.
    const auto messages = std::move(queued_);
    queued_.clear();
    for (const auto& [text, title] : messages) {
        notices_->addNotice(q(title), q(text));
        log_.AppendStatisticText("Notice: " + title + ": ", text);
    }
}

void MainWindow::statisticsTimerTick(int timer) {
    if (timer == 2) {
        statisticsTimer2_.stop();
    }
    writeStatisticsLine();
}

void MainWindow::writeStatisticsLine() {
    const CycleReport report = state_.publication.read();
    std::string line;
    {
        auto guard = table_.lock();
        line = FormatStatisticsLine(report, *guard, &rowStates_);
    }
    // The file is written after the table's lock is given back: the cycle waits for that lock.
    log_.AppendStatisticText(line, "");
}

void MainWindow::runTimingTest() {
    const std::int64_t before = clock_->counter();
    clock_->sleepMs(20);
    const double elapsed = clock_->counterToMs(clock_->counter() - before);
    if ((elapsed < 17.0 || elapsed > 23.0) && interfaceEnabled_ != 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "This Windows has bad timing. Is used standard bigger latency. Time per "
                      "20 is %3.2f ms",
                      elapsed);
        if (config_.warningsOn) {
            queueMessage(text, "Windows Timing");
        }
        logStatistic(std::string(text) + "\n");
    }
    log_.AppendStatistic("Real Run Mode =", show_.chooseOutputMode(elapsed));
}

void MainWindow::buildDmxMenus() {
    usb_ = options_.devices->usbInterface();
    const InterfaceList* list = options_.devices->interfaceList();
    static const InterfaceList kNoInterfaces{};
    if (!usb_) {
        // Devices without USB support: the show's interface, which finds none.
        usb_ = show_.usb();
        list = nullptr;
    }
    lpt_ = options_.devices->lptOutput();
    if (!lpt_) {
        lpt_ = show_.lpt();
        lpt_->SelectLptPort(config_.parallelPort);
    }
    interfaceMenus_ = std::make_unique<InterfaceMenus>(
        *usb_, [this](OutputMode mode, int) { show_.engine().SetOutputMode(mode); });
    interfaceMenus_->Build(list ? *list : kNoInterfaces, state_.outputMode.load());
    dmxMenus_->showMenus(*interfaceMenus_, *lpt_);
}

void MainWindow::onDmxMenuCommand(int command) {
    if (command == kLptMenuNone || command == kLptMenu378 || command == kLptMenu278) {
        // The chosen port is what "config.dat" keeps at the end.
        config_.parallelPort = lpt_->lptPortSetting;
        return;
    }
    if (command == InterfaceMenus::kMode256 || command == InterfaceMenus::kMode380 ||
        command == InterfaceMenus::kMode512 || command == InterfaceMenus::kMode18) {
        return;
    }
    interfaceEnabled_ = usb_->interfaceEnabled.load();
}

void MainWindow::initialise() {
    // Information boxes of the start-up (a first start without config.dat, a missing sound card
    // or interface) become notices; questions still ask.
    StartupNoticeCollector notices(
        [this](const std::string& text, const std::string& title) { queueMessage(text, title); });
    // A home folder that cannot be written loses the project, the configuration and the log at
    // the exit: said now, with the folder and the reason, while something can still be done.
    if (std::string reason; !CanWriteInFolder(options_.programDirectory, &reason)) {
        userMessages().error("The folder " + options_.programDirectory +
                                 " cannot be written: " + reason +
                                 ".\nThe project, config.dat and statistic.txt will not be saved.",
                             "Tarvolin");
    }
    // The window placement of the last run.
    // Without one (the first run) the "Default" layout places the windows once they exist.
    const bool firstRun = !RestoreWindowPlacement(
        *this, SettingsFile::PathIn(options_.programDirectory), kWindowPosMain);
    // The list's columns and full-row selection were set up with the controls; the show starts
    // without blackout, and the Blackout button's tip says what pressing it does.
    state_.blackoutState = kBlackoutOff;
    blackoutButton_->setToolTip(QStringLiteral("Set DMX output to OFF"));
    // The start-up log and the configuration.
    startLog_ = "START";
    if (show_.readConfig() == ConfigReadResult::Missing) {
        startLog_ += "Config don't exist.\n";
    }
    // The keypad as hot keys and the LED signals, as configured (every lit lamp is put out).
    keys_->startUp();
    if (config_.statisticsInterval != 0 && config_.statisticsInterval < 5) {
        userMessages().inform("Statistic is fast!", "Statistic");
    }
    // One statistics line 2 s after start, then one every interval; a negative interval has no
    // period to run by.
    if (config_.statisticsInterval > 0) {
        statisticsTimer2_.start(2000);
        statisticsTimer1_.start(static_cast<int>(
            std::min<std::int64_t>(config_.statisticsInterval * std::int64_t{1000}, INT_MAX)));
    }
    // The parallel port and the USB-DMX512 interfaces.
    options_.devices->selectParallelPort(config_.parallelPort);
    interfaceEnabled_ = options_.devices->openInterfaces(config_);
    // The Audio Setting window, hidden, lists the sound devices and opens the sound input.
    createAudioWindow();
    show_.applyAnalysisConfig();
    if (AudioGainSettings* gain = options_.devices->analysisSettings()) {
        ApplyConfigToAnalysis(config_, *gain);
    }
    if (NoSignalWatch* watch = options_.devices->noSignalWatch()) {
        ApplyConfigToWatch(config_, *watch);
    }
    // The start-up log goes to the statistics log.
    logStatistic("Program spusten. \n" + startLog_);
    startLog_.clear();
    // Whether an interface answered, then the timing test that picks the output mode.
    log_.AppendStatistic("Interface connect: ", interfaceEnabled_);
    runTimingTest();
    // The interface and port menus, after the timing test so they show its mode checked.
    buildDmxMenus();
    // The Tool Tips Editor, hidden until its menu item shows it.
    createToolTipsEditor();
    // The Info Bar with the interface line.
    onInfoBar();
    infoBar_->setInterfaceLine(interfaceEnabled_);
    // No interface connected: a notice.
    if (interfaceEnabled_ == 0) {
        if (config_.warningsOn) {
            queueMessage("Interface USB-DMX512 isn\u2019t connected.", "Interface");
        } else {
            queueMessage(
                "The lights controller is not connected. Connect a compatible USB-DMX512 "
                "interface or the LPT switch box; the program's help page tells more.",
                "Interface");
        }
    }
    // The symptom table starts cleared.
    {
        auto guard = table_.lock();
        ClearTableAtStartUp(*guard);
    }
    state_.slotAverage.fill(0.0f);
    // The symptom kinds in code order.
    kinds_->clear();
    for (const SymptomKindInfo& info : kSymptomCatalogue) {
        kinds_->addItem(QString::fromUtf8(info.name));
    }
    // The start project: the one named on the command line, else the last one.
    const std::string startPath = commandLineProject_.empty()
                                      ? options_.programDirectory + "/" + kLastProjectName
                                      : commandLineProject_;
    if (!loadProject(startPath, false, false)) {
        insertEmptyRowOnly();
        if (!commandLineProject_.empty()) {
            const MessageAnswer answer =
                userMessages().show("File '" + startPath + "' don't exist \n\nOpen last project?",
                                    "Open Project", MessageIcon::Question, MessageButtons::YesNo);
            if (answer == MessageAnswer::Yes) {
                loadProject(options_.programDirectory + "/" + kLastProjectName, false, false);
            }
        }
    }
    if (commandLineProject_.empty()) {
        projectPath_.clear();
        setTitle("Tarvolin - Last project");
    }
    // Which project was opened and the settings it starts with, for the statistics log.
    log_.AppendStatisticText("Project file: ", projectPath_);
    char values[160];
    std::snprintf(values, sizeof values, "%d %d %d %d %d %d %d ", config_.soundDevice,
                  config_.inputLine, config_.inputVolume, config_.autoVolume, config_.warningsOn,
                  config_.statisticsInterval, config_.autoRun);
    log_.AppendStatisticText("Parametry po inicializaci:", values);
    // The selection mark on the empty row.
    list_->selectionModel()->setCurrentIndex(model_->index(model_->symptomRows(), 0),
                                             QItemSelectionModel::NoUpdate);
    // The DMX512 Output window.
    onOutputWindow();
    // A first run arranges its windows side by side, as "Default" would, from their real sizes.
    if (firstRun) {
        onWindowsLayout(WindowLayout::Default);
    }
    // A better nice value for the process, then the show runs at once if so configured.
    RaiseProcessPriority();
    if (config_.autoRun) {
        onRun();
    }
    // The USB output on, "Enable" checked.
    interfaceMenus_->EnableOutputAtStartUp(interfaceEnabled_);
    dmxMenus_->syncChecks();
    startRemoteControl();
    // Messages queued during start-up are shown now that the window is up.
    if (!queued_.empty()) {
        messageTimer_.start();
    }
}

void MainWindow::shutDown() {
    if (shutDownDone_) {
        return;
    }
    shutDownDone_ = true;
    // The last project, then the configuration only if that worked.
    emit shutDownStep(QStringLiteral("last.tvl"));
    storeToolTipEdit();
    // The sound choices the configuration keeps are those of the Audio Setting window.
    takeAudioChoices();
    const bool saved = show_.saveProject(options_.programDirectory + "/" + kLastProjectName);
    if (!saved) {
        log_.AppendStatisticText("Save error: ", LastProjectSaveFailure());
    } else if (audioWindow_) {
        emit shutDownStep(QStringLiteral("config.dat"));
        // Everything else the configuration keeps is taken from the show as it runs now.
        show_.collectConfig();
        WriteConfig(options_.programDirectory, config_);
    }
    char values[160];
    std::snprintf(values, sizeof values, "S.Card=%d, Input=%d, InputVol=%d, AutoVol=%d, Mode=%d",
                  config_.soundDevice, config_.inputLine, config_.inputVolume, config_.autoVolume,
                  show_.configuredMode());
    log_.AppendStatisticText("Config at the end: ", values);
    emit shutDownStep(QStringLiteral("placement"));
    StoreWindowPlacementOf(*this, SettingsFile::PathIn(options_.programDirectory), kWindowPosMain);
    logStatistic("--------------------------\n");
    logStatistic("End of Running.\n");
    // The statistics timers and the watchdog stop; the last statistics line; the symptom
    // table empties.
    statisticsTimer1_.stop();
    statisticsTimer2_.stop();
    watchdog_.stop();
    writeStatisticsLine();
    {
        auto guard = table_.lock();
        guard->setCount(0);
    }
    // No message is handled from here on: a thread blocked in a send (the cycle opening a
    // project, the DMX input with a frame) is released, so waiting for it to end cannot hang.
    stopRemoteControl();
    bus_->shutDown();
    emit shutDownStep(QStringLiteral("devices"));
    options_.devices->switchDmxInputOff();
    show_.engine().stop();
    clock_->sleepMs(30);
    options_.devices->parallelPortOff();
}

}  // namespace tarvolin
