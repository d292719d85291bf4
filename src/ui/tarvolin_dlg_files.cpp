// Projects: the File menu, reading and writing projects.
#include "ui/tarvolin_dlg.h"

#include "platform/clock.h"
#include "platform/user_messages.h"
#include "ui/output_dlg.h"
#include "ui/symptom_list_model.h"
#include "ui/tarvolin_dlg_internal.h"

namespace tarvolin {

using namespace main_window;

// --- Projects ----------------------------------------------------------------------------------

void CTarvolinDlg::rebuildList(const ProjectReadInfo& info, bool insert) {
    // On an insert the rows already listed stay, and the new ones go in among them at the places
    // info gives.
    if (!insert) {
        model_->clearRows();
    }
    for (const SymptomListRow& row : info.rows) {
        // Entries count from 1 but list rows from 0, so entry 1 becomes row 0 and entry 5 becomes
        // row 4.
        model_->insertSymptomRow(row.entry - 1, q(row.caption), q(row.targetName));
    }
}

bool CTarvolinDlg::loadProject(const std::string& path, bool insert, bool fromOpenDialog,
                               bool* refused) {
    // Comes before the read, so an open setting window is gone even when the load then fails.
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    ProjectReadOptions read;
    read.insert = insert;
    read.fromOpenDialog = fromOpenDialog;
    ProjectReadInfo info;
    // On failure the path, title and list stay as they were. A refusal text sets refused, which
    // makes the callers leave out their own message about a missing file.
    if (!LoadProject(path, read, table_, records_, &info)) {
        if (refused) {
            *refused = !info.refusal.empty();
        }
        return false;
    }
    // An insert keeps the open project's path and title, so the next save writes the combined
    // table under that path.
    if (!insert) {
        projectPath_ = path;
        setTitle(ProjectWindowTitle(path));
        toolTipsReplaced(info);
    }
    rebuildList(info, insert);
    publishDjButtons();
    if (outputWindow_) {
        outputWindow_->RefreshOutputTips();
    }
    // Time Reloaders measure from the moment the project was read.
    reloader_->setProjectLoadTime(clock_->localTime());
    if (!info.statisticText.empty()) {
        logStatistic(info.statisticText);
    }
    return true;
}

// Copies the whole button array from records_ while djButtons_ gives access to its own copy; the
// int beside it stays untouched. It has to run after records_.djButtons changes, as after a load
// or a reset.
void CTarvolinDlg::publishDjButtons() {
    djButtons_.with(
        [this](std::array<DjButton, kDjButtons>& buttons, int&) { buttons = records_.djButtons; });
}

bool CTarvolinDlg::saveProject(const std::string& path) {
    setTitle(ProjectWindowTitle(path));
    storeToolTipEdit();
    return SaveProject(path, table_, records_);
}

void CTarvolinDlg::OnNewProject() {
    if (AskSaveChanges() == SaveResult::Cancelled) {
        return;
    }
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    ResetRecordsForNewProject(records_);
    publishDjButtons();
    {
        // The block gives the table's lock back before insertEmptyRowOnly runs.
        auto guard = table_.lock();
        ClearSymptomTable(*guard);
    }
    insertEmptyRowOnly();
    // With an empty path the next save goes through OnSaveProjectAs and asks for a name.
    projectPath_.clear();
    setTitle("Tarvolin - New Project");
}

void CTarvolinDlg::OnOpenProject() {
    if (AskSaveChanges() == SaveResult::Cancelled) {
        return;
    }
    const std::optional<std::string> path = options_.dialogs->openProject(this);
    if (!path) {
        return;
    }
    bool refused = false;
    if (!loadProject(*path, false, true, &refused) && !refused) {
        userMessages().inform("File don\u2018t exist.", "Load");
    }
}

void CTarvolinDlg::OnInsertProject() {
    // No question about unsaved changes here, unlike New and Open: the current rows and path are
    // kept.
    const std::optional<std::string> path = options_.dialogs->openProject(this);
    if (!path) {
        return;
    }
    bool refused = false;
    if (!loadProject(*path, true, true, &refused) && !refused) {
        userMessages().inform("File don\u2018t exist.", "Load");
    }
}

CTarvolinDlg::SaveResult CTarvolinDlg::OnSaveProject() {
    if (projectPath_.empty()) {
        return OnSaveProjectAs();
    }
    return saveProject(projectPath_) ? SaveResult::Saved : SaveResult::Failed;
}

CTarvolinDlg::SaveResult CTarvolinDlg::OnSaveProjectAs() {
    const std::optional<std::string> path = options_.dialogs->saveProjectAs(this);
    if (!path) {
        return SaveResult::Cancelled;
    }
    if (!saveProject(*path)) {
        return SaveResult::Failed;
    }
    userMessages().inform("Project saved", "Project");
    // Taken over only after the write succeeded, so a cancelled dialog leaves later saves going to
    // the previous path.
    projectPath_ = *path;
    setTitle(ProjectWindowTitle(*path));
    return SaveResult::Saved;
}

// New and Open stop only on Cancelled. That comes from the Cancel answer, and also from Yes on a
// project without a path when the file dialog is then dismissed.
CTarvolinDlg::SaveResult CTarvolinDlg::AskSaveChanges() {
    switch (userMessages().show("Do you like save changes?", "Save project", MessageIcon::Question,
                                MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes: {
            const SaveResult saved = OnSaveProject();
            return saved == SaveResult::Cancelled ? SaveResult::Cancelled : SaveResult::Saved;
        }
        case MessageAnswer::No:
            return SaveResult::NotSaved;
        default:
            return SaveResult::Cancelled;
    }
}

}  // namespace tarvolin
