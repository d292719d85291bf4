// The satellite windows as the main window opens and feeds them.
#include "ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <cstring>

#include "audio/windows/audio_settings_dialog.h"
#include "persistence/settings_file.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/stage_view.h"
#include "symptoms/windows/scene_edit_request.h"
#include "ui/debug_info_window.h"
#include "ui/dmx_output_window.h"
#include "ui/info_bar.h"
#include "ui/main_window_internal.h"
#include "ui/qt_message_bus.h"
#include "ui/tool_tips_editor.h"
#include "ui/window_layouts.h"

namespace tarvolin {

using namespace main_window;

// --- Scene setting window ----------------------------------------------------------------------

void MainWindow::onSceneSetting() {
    if (!sceneWindow_) {
        sceneWindow_ = new SceneWindow(bus_.get(), &records_.axis, nullptr, this);
        sceneWindow_->setPatch(records_.fixtures, records_.toolTips);
        // A fixture from the library names its channels on the output bars and in the editor.
        connect(sceneWindow_, &SceneWindow::channelNamesChanged, this, [this] {
            if (toolTipsEditor_) {
                toolTipsEditor_->reload();
            }
            if (outputWindow_) {
                outputWindow_->refreshOutputTips();
            }
        });
        connect(sceneWindow_, &SceneWindow::windowHidden, this,
                [this] { sceneAction_->setChecked(false); });
        connect(sceneWindow_, &SceneWindow::patchedFromLibrary, stage_,
                &StageView::patchedFromLibrary);
        // Beside the windows on the screen rather than centred over this one.
        PlaceFirstTime(*sceneWindow_, this);
    }
    sceneWindow_->showFromMain();
    sceneAction_->setChecked(true);
}

void MainWindow::onSceneEditRequest(const SceneEditRequest* request) {
    if (!request || !request->scene || !request->chaseValues || !request->chaseTimes ||
        !request->targetName) {
        return;
    }
    onSceneSetting();
    // The request points into the table's entries, which the cycle reads on its own thread.
    auto chase = std::make_unique<ChaseData>();
    SceneData scene{};
    std::string name;
    {
        std::optional<SymptomTable::Guard> guard;
        if (request->table) {
            guard.emplace(request->table->lock());
        }
        scene = *request->scene;
        chase->values = *request->chaseValues;
        chase->times = *request->chaseTimes;
        name = *request->targetName;
    }
    sceneWindow_->onEditRequest(request->kind, scene, *chase, name);
    sceneWindow_->raise();
}

void MainWindow::onDmxFrame() {
    // The notice only says that frames arrived; the newest one waits in the mailbox, and the
    // cycle has taken it already on its own side.
    DmxFrameMailbox::Frame frame;
    if (!show_.takeReceivedFrame(frame)) {
        return;
    }
    const DmxUniverse& received = frame.channels;
    if (options_.dmxFrameToSceneWindow) {
        options_.dmxFrameToSceneWindow(received, frame.count);
    }
    if (sceneWindow_) {
        // The frame holds the receive window in use at its own channels.
        sceneWindow_->onDmxFrame(received, usb_ ? usb_->input.receiveFirst.load() : 1, frame.count);
    }
    // Symptoms aimed at "DMX IN" keep the newest frame as their scene, which the project stores.
    auto guard = table_.lock();
    dmxInputFrame_ = received;
    for (int e = 1; e <= guard->count(); ++e) {
        if (guard->entry(e).targetName == "DMX IN") {
            guard->entry(e).scene = dmxInputFrame_;
        }
    }
}

// --- Monitoring windows and window layouts ---------------------------------------------------

void MainWindow::buildMonitoringMenus() {
    // Each item keeps the program's command id as its data.
    auto item = [this](const char* caption, int command, void (MainWindow::*slot)()) {
        QAction* action = windowsMenu_->addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setData(command);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    infoBarAction_ = item("&Info Bar", 32773, &MainWindow::onInfoBar);
    outputAction_ = item("&DMX512 Output", 32776, &MainWindow::onOutputWindow);
    debugAction_ = item("&Basic Calculations", 32792, &MainWindow::onBasicCalculations);

    layoutMenu_ = configMenu_->addMenu(QStringLiteral("&Windows Layout"));
    const struct {
        const char* caption;
        int command;
        WindowLayout layout;
    } layouts[] = {{"&Default", 32871, WindowLayout::Default},
                   {"&Left Top", 32872, WindowLayout::LeftTop},
                   {"Last &Positions", 32874, WindowLayout::LastPositions}};
    for (const auto& [caption, command, layout] : layouts) {
        QAction* action = layoutMenu_->addAction(QString::fromUtf8(caption));
        action->setData(command);
        connect(action, &QAction::triggered, this,
                [this, layout = layout] { onWindowsLayout(layout); });
    }
}

void MainWindow::onInfoBar() {
    if (!infoBar_) {
        infoBar_ = new InfoBar(SettingsFile::PathIn(options_.programDirectory), this);
        infoBar_->setFirstPlacement([this](QWidget& w) { PlaceFirstTime(w, this); });
        connect(infoBar_, &InfoBar::windowClosed, this,
                [this] { infoBarAction_->setChecked(false); });
        if (!schedulingLine_.empty())
            infoBar_->setSchedulingLine(schedulingLine_);
    }
    infoBar_->openWindow();
    infoBarAction_->setChecked(true);
}

void MainWindow::onOutputWindow() {
    if (!outputWindow_) {
        outputWindow_ = new DmxOutputWindow(SettingsFile::PathIn(options_.programDirectory),
                                            &records_.toolTips, this);
        outputWindow_->setFirstPlacement([this](QWidget& w) { PlaceFirstTime(w, this); });
        connect(outputWindow_, &DmxOutputWindow::windowClosed, this,
                [this] { outputAction_->setChecked(false); });
    }
    outputWindow_->openWindow();
    outputWindow_->refreshOutputTips();
    outputAction_->setChecked(true);
}

void MainWindow::onBasicCalculations() {
    if (!debugWindow_) {
        debugWindow_ = new DebugInfoWindow(debugRows_, this);
        connect(debugWindow_, &DebugInfoWindow::windowClosed, this,
                [this] { debugAction_->setChecked(false); });
        PlaceFirstTime(*debugWindow_, this);
    }
    debugWindow_->openWindow();
    debugAction_->setChecked(true);
}

void MainWindow::onWindowsLayout(WindowLayout layout) {
    LayoutWindows windows;
    windows.main = this;
    windows.output = outputWindow_;
    windows.infoBar = infoBar_;
    windows.scene = sceneWindow_;
    windows.audio = audioWindow_;
    ApplyWindowLayout(layout, windows, SettingsFile::PathIn(options_.programDirectory));
}

void MainWindow::showCycleOnMonitors(const CycleReport& report) {
    if (infoBar_) {
        // The tempo counts only while BPM III has a calibre.
        const double bpm = report.bpm3Quality > 0.0f ? report.bpm3Tempo : 0.0;
        FormatBpmText(bpm, cycleTexts_.bpm);
        if (manualTempoInUse())
            cycleTexts_.bpm += " (manual)";
        infoBar_->showLevels(report, cycleTexts_.bpm);
        // The timing texts change every cycle: a few times a second is all anyone can read.
        const std::int64_t now = clock_->counter();
        if (!timingTextsShown_ ||
            clock_->counterToMs(now - timingTextsShownAt_) >= kTimingTextsMs) {
            timingTextsShown_ = true;
            timingTextsShownAt_ = now;
            FormatTimingTexts(state_, report, cycleTexts_);
            infoBar_->showTimingTexts(cycleTexts_);
        }
    }
    if (outputWindow_) {
        outputWindow_->refreshOutputBars(report.sentFrame);
    }
}

}  // namespace tarvolin
