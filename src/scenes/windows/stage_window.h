// "Stage View": the patched fixtures drawn on a 2D stage as the audience would see them, live at
// the cycle's rate from the frame the cycle publishes. The floor is drawn once into a cached
// pixmap; each cycle repaints only the fixtures whose look changed. Fixtures are placed by
// dragging their icons. The window comes back where it was left. Window thread only.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <optional>

#include "scenes/pictures/stage_picture.h"
#include "scenes/stage_model.h"
#include "ui/placed_dialog.h"

class QAction;
class QMenuBar;

namespace tarvolin {

// The menu commands of the Stage View window; the actions carry them as data.
enum StageCommand : int {
    kStageSavePng = 1,
    kStageDefaultLayout = 2,
};

class StageCanvas final : public QWidget {
    Q_OBJECT
public:
    // `model` and `positions` belong to the caller and outlive the canvas; a drag writes the
    // dragged fixture's place into `positions`.
    StageCanvas(const StageModel& model, StagePositions& positions, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The patch or the places changed: the whole stage is drawn again.
    void redrawAll();
    // After the model's update: repaints what the changed fixtures cover.
    void repaintChanged();
    // Where fixture `k` of the model stands in the widget.
    QRectF iconRect(std::size_t k) const;
    const StagePicture& picture() const { return picture_; }
    // How many fixtures the last paint drew (for the tests of cheap painting).
    int fixturesPainted() const { return fixturesPainted_; }
    int paints() const { return paints_; }

signals:
    // Fixture `index` (its button, 0..15) was dropped at a new place.
    void fixturePlaced(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF area() const;
    QRectF extentOf(std::size_t k) const;
    StagePosition placeAt(QPointF point) const;
    // The fixture whose icon lies on top at `point`, if any.
    std::optional<std::size_t> iconAt(QPointF point) const;

    const StageModel& model_;
    StagePositions& positions_;
    StagePicture picture_;
    QPixmap floor_;  // the static stage at the widget's size and pixel ratio
    std::optional<std::size_t> dragging_;
    QPointF grab_;  // where in the icon the drag holds it
    int fixturesPainted_ = 0;
    int paints_ = 0;
};

class StageWindow final : public PlacedDialog {
    Q_OBJECT
public:
    // `settingsPath` keeps the window's placement ("" keeps none).
    StageWindow(const StageModel& model, StagePositions& positions, std::string settingsPath,
                QWidget* owner = nullptr);

    StageCanvas& canvas() const { return *canvas_; }
    QAction* action(int command) const;
    // Saves the stage as it shows now; on failure `why` says what went wrong.
    bool savePng(const QString& path, QString* why = nullptr);

signals:
    void fixturePlaced(int index);
    void defaultLayoutRequested();

private:
    void onSaveAs();

    QMenuBar* menuBar_ = nullptr;
    StageCanvas* canvas_ = nullptr;
};

}  // namespace tarvolin
