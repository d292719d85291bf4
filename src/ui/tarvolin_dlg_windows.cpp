// The satellite windows as the main window opens and feeds them.
#include "ui/tarvolin_dlg.h"

#include <QAction>
#include <QMenu>
#include <cstring>

#include "audio/windows/audio_dlg.h"
#include "persistence/settings_file.h"
#include "scenes/windows/scena.h"
#include "symptoms/windows/scene_edit_request.h"
#include "ui/debug_test.h"
#include "ui/info_bar_dlg.h"
#include "ui/output_dlg.h"
#include "ui/qt_message_bus.h"
#include "ui/tarvolin_dlg_internal.h"
#include "ui/window_layouts.h"

namespace tarvolin {

using namespace main_window;

// --- Scene setting window ----------------------------------------------------------------------

void CTarvolinDlg::OnSceneSetting() {
    // Created on the first opening and kept afterwards; hiding it only clears the menu's check
    // mark. The window gets pointers to the axis and tool tips inside records_, so those must stay
    // in place while it lives.
    if (!sceneWindow_) {
        sceneWindow_ = new CScena(bus_.get(), &records_.axis, nullptr, this);
        sceneWindow_->setChannelNames(&records_.toolTips);
        connect(sceneWindow_, &CScena::windowHidden, this,
                [this] { sceneAction_->setChecked(false); });
    }
    sceneWindow_->ShowFromMain();
    // Set by hand because onSceneEditRequest also comes through here, without a click that would
    // have toggled the item.
    sceneAction_->setChecked(true);
}

// The address is a SceneEditRequest pointer carried as an integer. The request and what it points
// to must stay valid until this call has made its copies; a null in any pointer but the table ends
// it without opening the window.
void CTarvolinDlg::onSceneEditRequest(std::intptr_t address) {
    const auto* request = reinterpret_cast<const SceneEditRequest*>(address);
    if (!request || !request->scene || !request->chaseValues || !request->chaseTimes ||
        !request->targetName) {
        return;
    }
    // Runs before the copies and guarantees that sceneWindow_ exists for the calls at the end.
    OnSceneSetting();
    // The request points into the table's entries, which the cycle reads on its own thread.
    auto chase = std::make_unique<ChaseData>();
    SceneData scene{};
    std::string name;
    {
        // The optional keeps the lock, when the request names a table, until the block ends. Only
        // the copying happens under it, so the cycle isn't held up while the window takes the
        // values.
        std::optional<SymptomTable::Guard> guard;
        if (request->table) {
            guard.emplace(request->table->lock());
        }
        scene = *request->scene;
        chase->values = *request->chaseValues;
        chase->times = *request->chaseTimes;
        name = *request->targetName;
    }
    sceneWindow_->OnEditRequest(request->kind, scene, *chase, name);
    sceneWindow_->raise();
}

// Passes one received frame on to the cycle's handover, the optional callback, the scene window
// and the table's entries, in that order. A message without a frame changes nothing.
void CTarvolinDlg::onDmxFrame(const Message& message) {
    // The frame comes as the message's data, or (from the DMX driver) as the address in wParam.
    const void* frame = message.data ? message.data : reinterpret_cast<const void*>(message.wParam);
    if (!frame) {
        return;
    }
    DmxUniverse received{};
    // Copies a full DmxUniverse whatever the message says, so the sender's buffer must hold at
    // least that many bytes. All later steps use this copy and no longer depend on that buffer.
    std::memcpy(received.data(), frame, received.size());
    // External DMX IN symptoms read the frame on the cycle's side.
    state_.dmxInputHandover.publish(received);
    if (options_.dmxFrameToSceneWindow) {
        options_.dmxFrameToSceneWindow(received, static_cast<int>(message.lParam));
    }
    // Without a USB device the first receive channel is taken as 1.
    if (sceneWindow_) {
        // The frame holds the receive window in use at its own channels.
        sceneWindow_->OnDmxFrame(received, usb_ ? usb_->input.receiveFirst.load() : 1,
                                 static_cast<int>(message.lParam));
    }
    // The cycle's slot loop reads the frame while it holds the table's lock.
    auto guard = table_.lock();
    dmxInputFrame_ = received;
    // Entries count from 1, so the last index is count() itself. Each entry whose target name is
    // exactly "DMX IN" gets the whole frame as its scene, and several such entries all get the
    // same one.
    for (int e = 1; e <= guard->count(); ++e) {
        if (guard->entry(e).targetName == "DMX IN") {
            guard->entry(e).scene = dmxInputFrame_;
        }
    }
}

// --- Monitoring windows and window layouts ---------------------------------------------------

void CTarvolinDlg::buildMonitoringMenus() {
    // Each item keeps the program's command id as its data.
    auto item = [this](const char* caption, int command, void (CTarvolinDlg::*slot)()) {
        // The items are checkable, so a click toggles the mark before the slot runs. The slots set
        // it again after opening, which keeps it on when the window was already open.
        QAction* action = windowsMenu_->addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setData(command);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    infoBarAction_ = item("Info Bar", 32773, &CTarvolinDlg::OnInfoBar);
    outputAction_ = item("DMX512 Output", 32776, &CTarvolinDlg::OnOutputWindow);
    debugAction_ = item("Basic Calculations", 32792, &CTarvolinDlg::OnBasicCalculations);

    layoutMenu_ = configMenu_->addMenu(QStringLiteral("Windows Layout"));
    const struct {
        const char* caption;
        int command;
        WindowLayout layout;
    } layouts[] = {{"Default", 32871, WindowLayout::Default},
                   {"Left Top", 32872, WindowLayout::LeftTop},
                   {"Last Positions", 32874, WindowLayout::LastPositions}};
    for (const auto& [caption, command, layout] : layouts) {
        QAction* action = layoutMenu_->addAction(QString::fromUtf8(caption));
        action->setData(command);
        // The init-capture gives the lambda its own copy of the layout; the structured binding
        // refers to the local array, which is gone by the time the item is clicked.
        connect(action, &QAction::triggered, this,
                [this, layout = layout] { OnWindowsLayout(layout); });
    }
}

void CTarvolinDlg::OnInfoBar() {
    // The window is built once and then reused. The first place is set only at creation, before
    // the first OpenWindow.
    if (!infoBar_) {
        infoBar_ = new CInfoBarDlg(SettingsFile::PathIn(options_.programDirectory), this);
        infoBar_->setFirstPlace(DefaultPlaces::infoBar);
        connect(infoBar_, &CInfoBarDlg::windowClosed, this,
                [this] { infoBarAction_->setChecked(false); });
    }
    infoBar_->OpenWindow();
    infoBarAction_->setChecked(true);
}

void CTarvolinDlg::OnOutputWindow() {
    if (!outputWindow_) {
        outputWindow_ = new COutputDlg(SettingsFile::PathIn(options_.programDirectory),
                                       &records_.toolTips, this);
        outputWindow_->setFirstPlace(DefaultPlaces::output);
        connect(outputWindow_, &COutputDlg::windowClosed, this,
                [this] { outputAction_->setChecked(false); });
    }
    outputWindow_->OpenWindow();
    // Repeated on every opening, as the window reads tool tips owned by records_; loadProject does
    // the same for a window that already exists.
    outputWindow_->RefreshOutputTips();
    outputAction_->setChecked(true);
}

void CTarvolinDlg::OnBasicCalculations() {
    if (!debugWindow_) {
        debugWindow_ = new CDebugTest(debugRows_, this);
        connect(debugWindow_, &CDebugTest::windowClosed, this,
                [this] { debugAction_->setChecked(false); });
    }
    debugWindow_->OpenWindow();
    debugAction_->setChecked(true);
}

void CTarvolinDlg::OnWindowsLayout(WindowLayout layout) {
    // Windows that have not been created yet go in as null pointers. The audio window is the
    // exception in timing: it is made by createAudioWindow and not by its menu item.
    LayoutWindows windows;
    windows.main = this;
    windows.output = outputWindow_;
    windows.infoBar = infoBar_;
    windows.scene = sceneWindow_;
    windows.audio = audioWindow_;
    ApplyWindowLayout(layout, windows, SettingsFile::PathIn(options_.programDirectory));
}

// Feeds each window that has been created, with no test of whether it is visible at the moment.
void CTarvolinDlg::showCycleOnMonitors(const CycleReport& report) {
    if (infoBar_) {
        // The tempo counts only while BPM III has a calibre.
        const double bpm = report.bpm3Quality > 0.0f ? report.bpm3Tempo : 0.0;
        // With a quality of 0 a tempo of 128 is passed on as 0.0; with any quality above 0 it
        // stays 128.
        infoBar_->ShowCycle(report, FormatCycleTexts(state_, report, bpm));
    }
    if (outputWindow_) {
        outputWindow_->RefreshOutputBars(report.sentFrame);
    }
}

}  // namespace tarvolin
