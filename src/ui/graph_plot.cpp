/*
 * Keeps a pixmap as the picture and copies the exposed part of it to the screen. A resize replaces
 * the pixmap with a blank one and then signals the owner to draw again.
 */
#include "ui/graph_plot.h"

#include <QMouseEvent>
#include <QPainter>

namespace tarvolin {

GraphPlot::GraphPlot(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    // paintEvent covers the whole exposed area, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeCanvas();
}

void GraphPlot::setPreferredSize(QSize size) {
    preferred_ = size;
    updateGeometry();
}

void GraphPlot::erase() {
    canvas_.fill(Qt::white);
    update();
}

void GraphPlot::makeCanvas() {
    const qreal ratio = devicePixelRatioF();
    // At least 1x1, since a painter cannot open a null pixmap.
    const QSize logical = size().expandedTo(QSize(1, 1));
    canvas_ = QPixmap(logical * ratio);
    canvas_.setDevicePixelRatio(ratio);
    canvas_.fill(Qt::white);
}

void GraphPlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    const qreal ratio = canvas_.devicePixelRatio();
    // The source is in device pixels: at ratio 2, x 10 reads from 20.
    painter.drawPixmap(dirty, canvas_,
                       QRectF(dirty.topLeft() * ratio, dirty.size() * ratio).toRect());
}

void GraphPlot::resizeEvent(QResizeEvent*) {
    makeCanvas();
    emit canvasResized();
}

void GraphPlot::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    emit mouseMoved(mouse_);
}

}  // namespace tarvolin
