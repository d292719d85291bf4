/*
 * Carries out the project commands by asking the user where needed, calling the load, save or
 * clear function on the shared table and records, and then updating the session's path and window
 * title. New and open go through askToSaveChanges first and stop when it reports Cancelled, while
 * insert and openPath ask nothing. A path picked in a dialog becomes the session's path only after
 * the save or read has succeeded.
 */
#include "persistence/project_commands.h"

#include "platform/user_messages.h"

namespace tarvolin {

namespace {
constexpr const char* kFileMissing = "File don\u2018t exist.";
}

bool ProjectCommands::saveTo(const std::string& path) {
    // The title changes before the write, so it shows the new name even if the save then fails;
    // the session's path is left to the caller.
    session_.windowTitle = ProjectWindowTitle(path);
    return SaveProject(path, table_, records_);
}

SaveOutcome ProjectCommands::save() {
    if (session_.projectPath.empty())
        return saveAs();
    return saveTo(session_.projectPath) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

SaveOutcome ProjectCommands::saveAs() {
    const std::optional<std::string> path = chooser_.chooseProjectToSave();
    if (!path)
        return SaveOutcome::Cancelled;
    if (!saveTo(*path))
        return SaveOutcome::Failed;
    userMessages().inform("Project saved", "Project");
    session_.projectPath = *path;
    session_.windowTitle = ProjectWindowTitle(*path);
    return SaveOutcome::Saved;
}

SaveOutcome ProjectCommands::askToSaveChanges() {
    switch (userMessages().show("Do you like save changes?", "Save project", MessageIcon::Question,
                                MessageButtons::YesNoCancel)) {
        case MessageAnswer::No:
            return SaveOutcome::NotSaved;
        case MessageAnswer::Yes:
            // A project without a path goes on to the save dialog, and cancelling that one also
            // cancels the command that asked.
            return save();
        default:
            return SaveOutcome::Cancelled;
    }
}

bool ProjectCommands::newProject() {
    if (askToSaveChanges() == SaveOutcome::Cancelled)
        return false;
    NewProject(table_, records_);
    session_.projectPath.clear();
    session_.windowTitle = kNewProjectTitle;
    return true;
}

bool ProjectCommands::openPath(const std::string& path, bool fromOpenDialog,
                               ProjectReadInfo* info) {
    ProjectReadOptions options;
    options.fromOpenDialog = fromOpenDialog;
    if (!LoadProject(path, options, table_, records_, info))
        return false;
    session_.projectPath = path;
    session_.windowTitle = ProjectWindowTitle(path);
    return true;
}

bool ProjectCommands::openProject(ProjectReadInfo* info) {
    if (askToSaveChanges() == SaveOutcome::Cancelled)
        return false;
    const std::optional<std::string> path = chooser_.chooseProjectToOpen();
    if (!path)
        return false;
    // Stands in when the caller passes no info, because the refusal text is needed below to avoid
    // a second message.
    ProjectReadInfo read;
    if (openPath(*path, true, info ? info : &read))
        return true;
    // A refused file has had its own message.
    if ((info ? info : &read)->refusal.empty())
        userMessages().inform(kFileMissing, "Load");
    return false;
}

bool ProjectCommands::insertProject(ProjectReadInfo* info) {
    const std::optional<std::string> path = chooser_.chooseProjectToOpen();
    if (!path)
        return false;
    ProjectReadOptions options;
    // An insert leaves the session's path and title as they are, since the current project stays
    // open.
    options.insert = true;
    ProjectReadInfo read;
    if (LoadProject(*path, options, table_, records_, info ? info : &read))
        return true;
    if ((info ? info : &read)->refusal.empty())
        userMessages().inform(kFileMissing, "Load");
    return false;
}

}  // namespace tarvolin
