// "Track Generator": a pad on which the path of a moving light's pan and tilt is drawn or
// generated, then written into the scene window's working chase. The window is a view over a
// TrackPath; the scene window creates it once and shows it again, which reloads the path from the
// chase each time. Window thread only.
#pragma once

#include <QDialog>
#include <QPointF>
#include <QWidget>

#include "scenes/scene_data.h"
#include "scenes/track_path.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvolin {

class TrackGenerator;

// The square on which the points are drawn and dragged. Values 0..255 map onto the widget's
// shorter side, so the pad grows with the window and stays sharp at any pixel ratio.
class TrackPad final : public QWidget {
    Q_OBJECT
public:
    explicit TrackPad(TrackGenerator& owner, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

    // Where value (x, y) is drawn, in widget coordinates, and back (clamped to the pad).
    QPointF toWidget(int x, int y) const;
    QPoint toValue(QPointF position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double scale() const;
    QPointF origin() const;
    int pointAt(QPointF position) const;

    TrackGenerator& owner_;
    bool dragging_ = false;
    QPoint lastValue_;
};

class TrackGenerator final : public QDialog {
    Q_OBJECT
public:
    // `scene`, `chase` are the scene window's working scene and chase, `axis` the main window's
    // pan/tilt sets; all outlive the window. `seed` feeds "Random".
    TrackGenerator(SceneData& scene, ChaseData& chase, AxisChannelSets& axis,
                   QWidget* parent = nullptr, std::uint32_t seed = std::random_device{}());

    TrackPath& path() { return path_; }
    const TrackPath& path() const { return path_; }

    // Reloads the points from the chase; runs on every showing.
    void loadTrack();
    // "Apply": false when nothing was written (the axis warning was answered No).
    bool writeTrack();
    // "OK": writes and hides the window when the track was written.
    void accept() override;

    // Selects a point, showing its time and number.
    void selectPoint(int index);
    // After any change of the points: the label, "Scene On" and the pad.
    void pathChanged();

    bool getAll() const;
    bool coarse() const;

    // Controls, for tests.
    QComboBox& shapeBox() { return *shape_; }
    QComboBox& sceneBox() { return *sceneList_; }
    QLineEdit& timeEdit() { return *time_; }
    QLabel& positionLabel() { return *label_; }
    QCheckBox& invertX() { return *invertX_; }
    QCheckBox& invertY() { return *invertY_; }
    QCheckBox& plusTen() { return *plusTen_; }
    QCheckBox& getAllBox() { return *getAll_; }
    QCheckBox& sceneOn() { return *sceneOn_; }
    QCheckBox& mixScene() { return *mixScene_; }
    QCheckBox& mixChase() { return *mixChase_; }
    TrackPad& pad() { return *pad_; }
    QPushButton& button(const QString& text);

signals:
    // The chase now holds the track ("track%d" entries in the scene window's list).
    void trackWritten();
    // "Scene On" changed the working scene: the faders should show it.
    void sceneChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void rebuildSceneList();
    void showSelectedTime(const char* format);
    float typedTime() const;

    SceneData& scene_;
    ChaseData& chase_;
    AxisChannelSets& axis_;
    TrackPath path_;
    TrackRandom random_;

    TrackPad* pad_ = nullptr;
    QComboBox* shape_ = nullptr;
    QComboBox* sceneList_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLabel* label_ = nullptr;
    QCheckBox* invertX_ = nullptr;
    QCheckBox* invertY_ = nullptr;
    QCheckBox* plusTen_ = nullptr;
    QCheckBox* getAll_ = nullptr;
    QCheckBox* sceneOn_ = nullptr;
    QCheckBox* mixScene_ = nullptr;
    QCheckBox* mixChase_ = nullptr;
};

}  // namespace tarvolin
