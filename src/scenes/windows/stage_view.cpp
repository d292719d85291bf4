/*
 * Ties a menu item, the stage window, the fixture model and the settings file together. Each
 * finished cycle checks whether the patch, names or roles differ from the copies the model was
 * built from, feeds the newest snapshot into the model and repaints all or just the changed part.
 * The window works by reference on the model and the positions held here, so a dragged place is
 * already in the stage settings when the signal that stores them arrives.
 */
#include "scenes/windows/stage_view.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "engine/graph_snapshot.h"
#include "persistence/project_file.h"
#include "persistence/settings_file.h"
#include "scenes/fixture_patch.h"
#include "scenes/windows/stage_window.h"
#include "ui/window_layouts.h"

namespace tarvolin {

StageView::StageView(GraphPublication& source, const ProjectRecords& records,
                     const std::atomic<std::int32_t>& periodMs, std::string settingsPath,
                     QWidget* owner)
    : QObject(owner),
      source_(source),
      records_(records),
      periodMs_(periodMs),
      settingsPath_(std::move(settingsPath)),
      owner_(owner) {}

StageView::~StageView() {
    // The window refers to members of this object, so it must go before they do. The QPointer is
    // null if the owner has already destroyed it, and deleting null does nothing.
    delete window_.data();
}

void StageView::addMenuItem(QMenu& menu) {
    item_ = menu.addAction(QStringLiteral("Stage &View"));
    item_->setData(kStageViewCommand);
    // Checked while the window shows, as the other single windows of the menu.
    item_->setCheckable(true);
    // Qt toggles a checkable action before it emits triggered, so choosing the item while the
    // window shows unticks it; open() ticks it again.
    connect(item_, &QAction::triggered, this, [this] { open(); });
}

StageWindow* StageView::window() const {
    return window_.data();
}

StageWindow* StageView::open() {
    if (!window_) {
        window_ = new StageWindow(model_, stage_.positions, settingsPath_, owner_);
        connect(window_, &StageWindow::fixturePlaced, this, [this] { store(); });
        connect(window_, &StageWindow::windowClosed, this, [this] {
            if (item_)
                item_->setChecked(false);
        });
        connect(window_, &StageWindow::defaultLayoutRequested, this, &StageView::defaultLayout);
        window_->setFirstPlacement([owner = owner_](QWidget& w) { PlaceFirstTime(w, owner); });
    }
    // cycleDone() gives the reader up once the window is hidden, so an existing window needs a new
    // one too.
    reading_ = source_.reader();
    refresh();
    window_->openWindow();
    if (item_)
        item_->setChecked(true);
    return window_;
}

bool StageView::followPatch() {
    // A handful of records and the channel names: comparing them each cycle costs less than
    // wiring every place that edits them (the patch, the tool tip editor, a project read).
    if (patchTaken_ && fixtures_ == records_.fixtures && names_ == records_.toolTips &&
        roles_ == stage_.roles)
        return false;
    fixtures_ = records_.fixtures;
    names_ = records_.toolTips;
    roles_ = stage_.roles;
    // Without this flag, records that still equal the default-made copies would count as unchanged
    // and the model would never get its first patch.
    patchTaken_ = true;
    model_.setPatch(fixtures_, names_, roles_);
    return true;
}

void StageView::refresh() {
    if (!window_)
        return;
    followPatch();
    const GraphSnapshot& snapshot = source_.latest();
    // The model's time is cycles times period, multiplied in 64 bits: cycle 400 at 25 ms gives
    // 10000.
    model_.update(snapshot.sentFrame,
                  static_cast<std::int64_t>(snapshot.cycleNumber) * periodMs_.load());
    window_->canvas().redrawAll();
}

void StageView::cycleDone() {
    if (!window_ || !window_->isVisible()) {
        reading_ = GraphPublication::Reader();
        return;
    }
    const bool newPatch = followPatch();
    const GraphSnapshot& snapshot = source_.latest();
    model_.update(snapshot.sentFrame,
                  static_cast<std::int64_t>(snapshot.cycleNumber) * periodMs_.load());
    // The areas of the new list need not cover what the old one left on the screen.
    if (newPatch)
        window_->canvas().redrawAll();
    else
        window_->canvas().repaintChanged();
}

void StageView::projectOpened(const std::string& path) {
    projectPath_ = path;
    SettingsFile settings;
    settings.load(settingsPath_);
    if (path.empty()) {
        // An unsaved project starts with nothing an earlier unsaved one left behind.
        stage_ = StageSettings{};
        StoreStageSettings(settings, projectPath_, stage_);
        settings.save(settingsPath_);
    } else {
        stage_ = ReadStageSettings(settings, path);
    }
    refresh();
}

void StageView::projectSaved(const std::string& path) {
    // store() files the settings under projectPath_, so the new path must be set first.
    projectPath_ = path;
    store();
}

void StageView::patchedFromLibrary(int index, const FixtureMode& mode) {
    if (index < 0 || index >= kFixtures)
        return;
    // The new patch must already be in the records, since the roles are worked out from its
    // address and channel count.
    const FixtureRecord& fixture = records_.fixtures[static_cast<std::size_t>(index)];
    stage_.roles[static_cast<std::size_t>(index)] =
        RolesOfMode(mode, fixture.firstAddress, FixtureChannelCount(fixture));
    store();
    refresh();
}

void StageView::defaultLayout() {
    // Assigned in place, because the canvas holds a reference to this very object.
    stage_.positions = StagePositions{};
    store();
    refresh();
}

void StageView::store() {
    SettingsFile settings;
    // Loading first carries the file's other entries over into the save.
    settings.load(settingsPath_);
    StoreStageSettings(settings, projectPath_, stage_);
    settings.save(settingsPath_);
}

}  // namespace tarvolin
