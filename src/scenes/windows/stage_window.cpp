/*
 * Paints the stage in two layers: a cached pixmap of the empty stage, and over it the fixtures,
 * taken from the model at each paint. A press finds the topmost icon, moves write its place
 * straight into the shared positions, and the release reports the drop by a signal that the window
 * passes on. The model must be updated before changed fixtures are repainted, since the canvas
 * asks it which ones changed. The window adds the commands to save a picture and to ask for the
 * default layout.
 */
#include "scenes/windows/stage_window.h"

#include <QAction>
#include <QFileDialog>
#include <QImageWriter>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/user_messages.h"

namespace tarvolin {

StageCanvas::StageCanvas(const StageModel& model, StagePositions& positions, QWidget* parent)
    : QWidget(parent), model_(model), positions_(positions), picture_(font()) {
    // paintEvent() lays the floor pixmap over the whole repainted area, so Qt can skip erasing the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The hand over an icon tells that fixtures are placed by dragging them.
    setMouseTracking(true);
}

QSize StageCanvas::sizeHint() const {
    return picture_.preferredSize();
}

QSize StageCanvas::minimumSizeHint() const {
    return picture_.preferredSize() / 3;
}

QRectF StageCanvas::area() const {
    return QRectF(rect());
}

QRectF StageCanvas::iconRect(std::size_t k) const {
    return picture_.iconRect(area(), model_.position(k, positions_));
}

QRectF StageCanvas::extentOf(std::size_t k) const {
    return picture_.extent(area(), model_.position(k, positions_), model_.fixtures()[k].kind);
}

void StageCanvas::redrawAll() {
    // A null pixmap makes the next paint build the floor again. A changed patch needs this too,
    // because the hint for an empty patch is drawn into the floor.
    floor_ = QPixmap();
    update();
}

void StageCanvas::repaintChanged() {
    for (std::size_t k = 0; k < model_.fixtures().size(); ++k) {
        if (model_.changed(k))
            update(extentOf(k).toAlignedRect());
    }
}

void StageCanvas::paintEvent(QPaintEvent* event) {
    const double ratio = devicePixelRatioF();
    // Compared in device pixels: a widget of 400 by 300 at ratio 1.5 needs a pixmap of 600 by 450.
    // A move to a screen with another ratio therefore rebuilds the floor just as a resize does.
    if (floor_.isNull() || floor_.size() != size() * ratio) {
        floor_ = QPixmap(size() * ratio);
        // Set before the painter starts, so that drawing in widget coordinates fills the whole
        // pixmap.
        floor_.setDevicePixelRatio(ratio);
        QPainter painter(&floor_);
        picture_.drawStage(painter, area());
        if (model_.fixtures().empty()) {
            painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText).lighter(160));
            painter.drawText(area(), Qt::AlignCenter | Qt::TextWordWrap,
                             QStringLiteral("No fixture is patched yet: Scene Setting, Patch."));
        }
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.setClipRegion(event->region());
    // The target is in widget coordinates but the source in pixmap pixels: at ratio 2, a dirty
    // corner at 10, 20 is read from 20, 40.
    painter.drawPixmap(dirty, floor_,
                       QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    // Only the fixtures whose drawing reaches into what is repainted, beams under icons.
    const std::vector<StageFixture>& fixtures = model_.fixtures();
    fixturesPainted_ = 0;
    ++paints_;
    // Beams get a pass of their own; in a single pass a later fixture's beam would cover an
    // earlier fixture's icon.
    for (std::size_t k = 0; k < fixtures.size(); ++k) {
        if (extentOf(k).intersects(dirty))
            picture_.drawBeam(painter, area(), model_.position(k, positions_), model_.looks()[k]);
    }
    for (std::size_t k = 0; k < fixtures.size(); ++k) {
        if (!extentOf(k).intersects(dirty))
            continue;
        picture_.drawFixture(painter, area(), model_.position(k, positions_), fixtures[k],
                             model_.looks()[k]);
        ++fixturesPainted_;
    }
}

StagePosition StageCanvas::placeAt(QPointF point) const {
    const QRectF a = area();
    StagePosition at;
    // Places are fractions of the widget's size, so they hold when it is resized: x = 150 in a
    // width of 600 gives 0.25. The clamp stops a drag beyond the border at the edge, and the lower
    // limit of 1 avoids dividing by zero.
    at.x =
        static_cast<float>(std::clamp((point.x() - a.left()) / std::max(1.0, a.width()), 0.0, 1.0));
    at.y =
        static_cast<float>(std::clamp((point.y() - a.top()) / std::max(1.0, a.height()), 0.0, 1.0));
    return at;
}

std::optional<std::size_t> StageCanvas::iconAt(QPointF point) const {
    // The icon drawn last lies on top.
    for (std::size_t k = model_.fixtures().size(); k-- > 0;) {
        if (iconRect(k).contains(point))
            return k;
    }
    return std::nullopt;
}

void StageCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<std::size_t> k = iconAt(event->position())) {
        dragging_ = *k;
        // The offset from the icon's centre keeps the icon from jumping under the cursor. Pressed
        // at x = 104 on an icon centred at 100, it is 4, and a move to 154 hands placeAt() 150.
        grab_ = event->position() - iconRect(*k).center();
        setCursor(Qt::ClosedHandCursor);
    }
}

void StageCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Without a drag a move just picks the cursor. The range check covers a patch that lost
    // fixtures while one was being dragged.
    if (!dragging_ || *dragging_ >= model_.fixtures().size()) {
        if (iconAt(event->position()))
            setCursor(Qt::OpenHandCursor);
        else
            unsetCursor();
        return;
    }
    const std::size_t k = *dragging_;
    // Taken before the place changes, because the old area must be repainted as well or the icon
    // would leave a trace there.
    const QRect before = extentOf(k).toAlignedRect();
    // Places are kept by the fixture's own index, which can differ from its row k in the model's
    // list.
    positions_[static_cast<std::size_t>(model_.fixtures()[k].index)] =
        placeAt(event->position() - grab_);
    update(before.united(extentOf(k).toAlignedRect()));
}

void StageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    // Run while dragging_ is still set, so that the final place is that of the release itself. A
    // click without a move also ends here and reports a drop.
    mouseMoveEvent(event);
    const std::size_t k = *dragging_;
    dragging_.reset();
    setCursor(Qt::OpenHandCursor);
    if (k < model_.fixtures().size())
        emit fixturePlaced(model_.fixtures()[k].index);
}

StageWindow::StageWindow(const StageModel& model, StagePositions& positions,
                         std::string settingsPath, QWidget* owner)
    : PlacedDialog(std::move(settingsPath), "WindowPos_StageView", owner) {
    setWindowTitle(QStringLiteral("Stage View"));
    setObjectName(QStringLiteral("stageWindow"));
    // A view one enlarges, not a dialog: a plain window keeps its maximise button.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    column->setMenuBar(menuBar_);
    canvas_ = new StageCanvas(model, positions, this);
    column->addWidget(canvas_, 1);

    QMenu* stage = menuBar_->addMenu(QStringLiteral("&Stage"));
    QAction* save = stage->addAction(QStringLiteral("&Save as PNG…"));
    save->setData(kStageSavePng);
    connect(save, &QAction::triggered, this, &StageWindow::onSaveAs);
    QAction* layout = stage->addAction(QStringLiteral("&Default Layout"));
    layout->setData(kStageDefaultLayout);
    connect(layout, &QAction::triggered, this, &StageWindow::defaultLayoutRequested);
    // The same commands on the stage itself, where one looks for them with the right button.
    canvas_->addAction(save);
    canvas_->addAction(layout);
    canvas_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(canvas_, &StageCanvas::fixturePlaced, this, &StageWindow::fixturePlaced);
}

QAction* StageWindow::action(int command) const {
    // Every entry of the bar must have a menu, as the one made in the constructor does. An action
    // without data reads as 0, which no command uses.
    for (QAction* menu : menuBar_->actions()) {
        for (QAction* a : menu->menu()->actions()) {
            if (a->data().toInt() == command)
                return a;
        }
    }
    return nullptr;
}

bool StageWindow::savePng(const QString& path, QString* why) {
    QImageWriter writer(path, "PNG");
    // grab() renders the canvas through paintEvent(), so the picture has the widget's size times
    // its pixel ratio.
    if (writer.write(canvas_->grab().toImage()))
        return true;
    if (why)
        *why = writer.errorString();
    return false;
}

void StageWindow::onSaveAs() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PNG"),
                                                      QStringLiteral("stage.png"),
                                                      QStringLiteral("PNG images (*.png)"));
    // The path is empty when the file dialog was cancelled.
    if (path.isEmpty())
        return;
    QString why;
    if (!savePng(path, &why)) {
        userMessages().error(
            "Could not save the stage to " + path.toStdString() + ": " + why.toStdString() + ".",
            "Save as PNG");
    }
}

}  // namespace tarvolin
