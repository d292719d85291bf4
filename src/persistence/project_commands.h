// The File menu's project commands and the save-changes question, without their dialogs: the
// desktop program hands in the file choosers, and everything else (messages, titles, the current
// project path) happens here. Window thread only; the table's lock is taken only inside the
// reads and saves, never across a question or a file dialog.
#pragma once

#include <optional>
#include <string>

#include "persistence/project_file.h"

namespace tarvolin {

inline constexpr const char* kNewProjectTitle = "Tarvolin - New Project";

// The open and save dialogs ("Tarvolin (*.tvl)" / "All files (*.*)", default extension "tvl").
// Nothing means the dialog was cancelled.
class ProjectFileChooser {
public:
    virtual ~ProjectFileChooser() = default;
    virtual std::optional<std::string> chooseProjectToOpen() = 0;
    virtual std::optional<std::string> chooseProjectToSave() = 0;
};

enum class SaveOutcome { Saved, NotSaved, Cancelled, Failed };

struct ProjectSession {
    std::string projectPath;  // ProjectPath: empty for a new project
    std::string windowTitle = kNewProjectTitle;
};

class ProjectCommands {
public:
    ProjectCommands(SymptomTable& table, ProjectRecords& records, ProjectSession& session,
                    ProjectFileChooser& chooser)
        : table_(table), records_(records), session_(session), chooser_(chooser) {}

    // "Save Project": Save As for a project without a path, else a silent save under its path.
    SaveOutcome save();
    // "Save Project As...": on success "Project saved" (title "Project"), the new path and title.
    SaveOutcome saveAs();
    // "Do you like save changes?" (title "Save project", Yes/No/Cancel); Yes saves as save() does.
    SaveOutcome askToSaveChanges();

    // "New Project": after the question (Cancel ends it), an empty project without a path.
    bool newProject();
    // "Open Project": after the question, the open dialog and a read marked as coming from it;
    // a failed read shows "File don‘t exist." (title "Load"). `info` gets the list rebuild data.
    bool openProject(ProjectReadInfo* info = nullptr);
    // "Insert Project": the same without the question, appending the file's symptoms.
    bool insertProject(ProjectReadInfo* info = nullptr);
    // Opens `path` as a whole project (start-up, DJ project buttons, the Time Reloader); sets the
    // path and the title on success. Shows nothing when the file cannot be read.
    bool openPath(const std::string& path, bool fromOpenDialog, ProjectReadInfo* info = nullptr);
    // SaveProject under `path`, setting the title first as the program always did.
    bool saveTo(const std::string& path);

private:
    SymptomTable& table_;
    ProjectRecords& records_;
    ProjectSession& session_;
    ProjectFileChooser& chooser_;
};

}  // namespace tarvolin
