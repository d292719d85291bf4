// The main window's tempo and reload settings: the Manual BPM window and the Reload Project
// Setting dialog of a Time Reloader row.
#include <QAction>
#include <QMenu>

#include "audio/manual_bpm.h"
#include "audio/windows/manual_bpm_window.h"
#include "persistence/reloader_fields.h"
#include "persistence/settings_file.h"
#include "platform/user_messages.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/windows/reload_project_dialog.h"
#include "ui/main_window.h"
#include "ui/main_window_internal.h"
#include "ui/symptom_list_model.h"
#include "ui/window_layouts.h"

namespace tarvolin {

// Adds the Manual BPM item to the Windows menu and handles the Manual BPM window and the settings
// dialog of a Time Reloader row. The window is made at its first opening and then kept, so the
// tempo query and the tap both check that it exists. The table is locked only for short reads and
// writes, not while a dialog or message is open.
void MainWindow::buildTempoMenu() {
    manualBpmAction_ = windowsMenu_->addAction(QStringLiteral("&Manual BPM"));
    manualBpmAction_->setData(32861);
    connect(manualBpmAction_, &QAction::triggered, this, &MainWindow::onManualBpm);
}

void MainWindow::onManualBpm() {
    bool bpm3 = false;
    {
        auto guard = table_.lock();
        for (int r = 0; r < guard->count() && !bpm3; ++r)
            bpm3 = guard->row(r).kind == kBpmIII;
    }
    // The notice does not stop the command: the window opens with or without a BPM III row.
    if (!bpm3)
        userMessages().inform("Please at first insert attribute BPM III into project.", "");
    manualBpm().openWindow();
}

ManualBpmWindow& MainWindow::manualBpm() {
    if (!manualBpmWindow_) {
        manualBpmWindow_ =
            new ManualBpmWindow(show_.shared().tempo.manual, *clock_,
                                SettingsFile::PathIn(options_.programDirectory), this);
        manualBpmWindow_->setFirstPlacement([this](QWidget& w) { PlaceFirstTime(w, this); });
    }
    return *manualBpmWindow_;
}

// False until the window has been made, whatever the shared tempo state holds.
bool MainWindow::manualTempoInUse() const {
    return manualBpmWindow_ && show_.shared().tempo.manual.useManual();
}

void MainWindow::tapTempo() {
    if (manualBpmWindow_)
        manualBpmWindow_->tap();
}

bool MainWindow::openReloaderSetting(int row) {
    SymptomSlot slot;
    {
        // The dialog works on a copy of the row, so the lock is not held while the user edits; the
        // cycle reads the table on its own thread.
        auto guard = table_.lock();
        if (guard->row(row).kind != kTimeReloader)
            return false;
        slot.params = guard->row(row).params;
        slot.targetName = guard->row(row).targetName;
    }
    ReloadProjectDialog dialog(slot, *clock_, nullptr, this);
    // True means the row was a Time Reloader, so Cancel also returns true and changes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return true;
    const ReloaderSettings settings = dialog.settings();
    {
        auto guard = table_.lock();
        SymptomSlot& entry = guard->row(row);
        ApplyReloaderSettings(entry, settings);
        entry.params[kModeFlags] = static_cast<float>(row + 1);
    }
    model_->setTarget(row, main_window::q(settings.projectPath));
    return true;
}

}  // namespace tarvolin
