// Projects: the File menu, reading and writing projects.
#include "ui/main_window.h"

#include "platform/clock.h"
#include "platform/user_messages.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/stage_view.h"
#include "ui/dmx_output_window.h"
#include "ui/main_window_internal.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

using namespace main_window;

// --- Projects ----------------------------------------------------------------------------------

void MainWindow::rebuildList(const ProjectReadInfo& info, bool insert) {
    // An insert keeps the rows already listed; any other load empties the list first, or the old
    // project's rows would stay among the new ones.
    if (!insert) {
        model_->clearRows();
    }
    // Entries count from 1 and list rows from 0, so entry 1 goes to row 0 and entry 5 to row 4.
    for (const SymptomListRow& row : info.rows) {
        model_->insertSymptomRow(row.entry - 1, q(row.caption), q(row.targetName));
    }
}

// Replaces the project, or adds to it when insert is set. A symptom's setting window is closed
// before the read and stays closed even if the read fails. On failure the path, title and list are
// left as they were.
bool MainWindow::loadProject(const std::string& path, bool insert, bool fromOpenDialog,
                             bool* refused) {
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    ProjectReadOptions read;
    read.insert = insert;
    read.fromOpenDialog = fromOpenDialog;
    ProjectReadInfo info;
    if (!show_.loadProject(path, read, &info)) {
        // Written on failure alone, so callers set it to false beforehand. True means the read
        // gave a refusal text, and callers then leave out their "File don't exist." box.
        if (refused) {
            *refused = !info.refusal.empty();
        }
        return false;
    }
    // An insert leaves the open project's path and title alone, so a later Save still writes to
    // that project's file.
    if (!insert) {
        projectPath_ = path;
        setTitle(ProjectWindowTitle(path));
        toolTipsReplaced(info);
        stage_->projectOpened(path);
        if (sceneWindow_) {
            sceneWindow_->patchReplaced();
        }
    }
    rebuildList(info, insert);
    if (outputWindow_) {
        outputWindow_->refreshOutputTips();
    }
    if (!info.statisticText.empty()) {
        logStatistic(info.statisticText);
    }
    if (!insert) {
        showDjButtonsOfProject(info.djWindowRows);
    }
    return true;
}

bool MainWindow::saveProject(const std::string& path) {
    setTitle(ProjectWindowTitle(path));
    storeToolTipEdit();
    if (!show_.saveProject(path)) {
        return false;
    }
    // The stage view hears of the save after the write has succeeded.
    stage_->projectSaved(path);
    return true;
}

void MainWindow::onNewProject() {
    if (askSaveChanges() == SaveResult::Cancelled) {
        return;
    }
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    ResetRecordsForNewProject(records_);
    show_.publishDjButtons();
    {
        // The block ends the lock before insertEmptyRowOnly and the windows' refresh run.
        auto guard = table_.lock();
        ClearSymptomTable(*guard);
    }
    insertEmptyRowOnly();
    projectPath_.clear();
    stage_->projectOpened(projectPath_);
    setTitle("Tarvolin - New Project");
    if (sceneWindow_) {
        sceneWindow_->patchReplaced();
    }
}

void MainWindow::onOpenProject() {
    if (askSaveChanges() == SaveResult::Cancelled) {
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

// Does not ask about saving first, unlike New and Open, because the open project stays loaded.
void MainWindow::onInsertProject() {
    const std::optional<std::string> path = options_.dialogs->openProject(this);
    if (!path) {
        return;
    }
    bool refused = false;
    if (!loadProject(*path, true, true, &refused) && !refused) {
        userMessages().inform("File don\u2018t exist.", "Load");
    }
}

MainWindow::SaveResult MainWindow::onSaveProject() {
    // No path means a new project or the last project opened at start-up, so the user has to name
    // a file.
    if (projectPath_.empty()) {
        return onSaveProjectAs();
    }
    return saveProject(projectPath_) ? SaveResult::Saved : SaveResult::Failed;
}

MainWindow::SaveResult MainWindow::onSaveProjectAs() {
    const std::optional<std::string> path = options_.dialogs->saveProjectAs(this);
    if (!path) {
        return SaveResult::Cancelled;
    }
    if (!saveProject(*path)) {
        return SaveResult::Failed;
    }
    userMessages().inform("Project saved", "Project");
    // The path is taken over after a successful write; a failed Save As leaves the next Save going
    // to the former file.
    projectPath_ = *path;
    setTitle(ProjectWindowTitle(*path));
    return SaveResult::Saved;
}

MainWindow::SaveResult MainWindow::askSaveChanges() {
    switch (userMessages().show("Do you like save changes?", "Save project", MessageIcon::Question,
                                MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes: {
            const SaveResult saved = onSaveProject();
            // Cancelling the file dialog inside Save As counts as cancelling the whole question,
            // so New and Open stop there too.
            return saved == SaveResult::Cancelled ? SaveResult::Cancelled : SaveResult::Saved;
        }
        case MessageAnswer::No:
            return SaveResult::NotSaved;
        default:
            return SaveResult::Cancelled;
    }
}

}  // namespace tarvolin
