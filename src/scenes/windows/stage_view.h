// The main window's stage view: the "Stage View" item of the Windows menu and its window, the
// roles fixtures were patched from the library with and the fixtures' places, kept per project in
// the settings file. It follows the patch and its channel names as they change, and draws from
// the snapshot the cycle publishes when the window shows. Window thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/graph_snapshot.h"
#include "scenes/stage_model.h"

class QAction;
class QMenu;
class QWidget;

namespace tarvolin {

class StageWindow;
struct ProjectRecords;

inline constexpr int kStageViewCommand = 33101;

class StageView final : public QObject {
    Q_OBJECT
public:
    // `source`, `records` and `periodMs` (the cycle's period) outlive the view (it reads the
    // snapshot while its window shows); `owner` owns it and the window. The settings file at
    // `settingsPath` keeps roles and places.
    StageView(GraphPublication& source, const ProjectRecords& records,
              const std::atomic<std::int32_t>& periodMs, std::string settingsPath, QWidget* owner);
    ~StageView() override;

    // "Stage View" at the end of `menu`.
    void addMenuItem(QMenu& menu);
    // Opens the window (once) and brings it up.
    StageWindow* open();
    StageWindow* window() const;

    // On every cycle-done message: the newest published frame, while the window shows.
    void cycleDone();

    // The project at `path` was read ("" for a new project): its roles and places.
    void projectOpened(const std::string& path);
    // The project was written to `path`: its roles and places go with it.
    void projectSaved(const std::string& path);
    // Fixture `index` was patched from the library with `mode`.
    void patchedFromLibrary(int index, const FixtureMode& mode);
    // "Default Layout": every fixture back in its row.
    void defaultLayout();

    const StageSettings& settings() const { return stage_; }
    const StageModel& model() const { return model_; }

private:
    // Takes a changed patch or changed names into the model.
    bool followPatch();
    // The model anew from the patch and the newest frame, and the window drawn again.
    void refresh();
    void store();

    GraphPublication& source_;
    const ProjectRecords& records_;
    const std::atomic<std::int32_t>& periodMs_;
    std::string settingsPath_;
    QWidget* owner_;
    QPointer<StageWindow> window_;
    QPointer<QAction> item_;  // "Stage View" of the Windows menu
    // Held while the window shows, so that the cycle fills the snapshot.
    GraphPublication::Reader reading_;

    std::string projectPath_;
    StageSettings stage_;
    StageModel model_;
    // What the model was made from.
    FixtureRecords fixtures_;
    ToolTipTexts names_;
    LibraryRoles roles_;
    bool patchTaken_ = false;
};

}  // namespace tarvolin
