// The drawing area of a graph window: a backing pixmap the window draws into, shown as it is.
// Scrolling graphs add one segment at a time, so a repaint of the widget only copies pixels.
// Window thread only.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace tarvolin {

class GraphPlot final : public QWidget {
    Q_OBJECT
public:
    explicit GraphPlot(QWidget* parent = nullptr);

    // The logical size the window asks for (the layout may give more or less).
    void setPreferredSize(QSize size);
    QSize sizeHint() const override { return preferred_; }
    QSize minimumSizeHint() const override { return {64, 32}; }

    // The pixmap to draw into: the widget's logical size at the screen's pixel ratio.
    QPixmap& canvas() { return canvas_; }
    // Erases the canvas to the background.
    void erase();
    QPoint mousePosition() const { return mouse_; }

signals:
    // The canvas was made anew for a new size; everything must be drawn again.
    void canvasResized();
    void mouseMoved(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void makeCanvas();

    QSize preferred_{524, 185};
    QPixmap canvas_;
    QPoint mouse_;
};

}  // namespace tarvolin
