// "Reload Project Setting": when a Time Reloader opens the next project, as a time of day or as a
// time since the project was opened, and which project. Modal; window thread only. The dialog
// only shows and collects the fields; the caller writes them into the slot.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "persistence/reloader_fields.h"
#include "platform/clock.h"

class QCheckBox;
class QLabel;
class QTimeEdit;

namespace tarvolin {

class ReloadProjectDialog final : public QDialog {
    Q_OBJECT
public:
    // Asks for a project file; an empty result means the choice was cancelled.
    using ProjectChooser = std::function<std::optional<std::string>(QWidget* owner)>;

    // `clock` gives the current time of day the picker falls back to; `chooser` null: the
    // platform's open dialog in the working directory.
    ReloadProjectDialog(const SymptomSlot& slot, EngineClock& clock,
                        ProjectChooser chooser = nullptr, QWidget* parent = nullptr);

    // What the controls show now.
    ReloaderSettings settings() const;

    QTimeEdit& timeEdit() { return *time_; }
    QCheckBox& incrementalBox() { return *incremental_; }
    QCheckBox& driftBox() { return *drift_; }
    QLabel& pathLabel() { return *path_; }
    void choseProject();

private:
    void showTimeOfDay(int hours, int minutes, int seconds);

    EngineClock& clock_;
    ProjectChooser chooser_;
    std::string projectPath_;
    QTimeEdit* time_ = nullptr;
    QCheckBox* incremental_ = nullptr;
    QCheckBox* drift_ = nullptr;
    QLabel* path_ = nullptr;
};

// The platform's open dialog for projects, starting in the working directory.
std::optional<std::string> ChooseProjectToReload(QWidget* owner);

}  // namespace tarvolin
