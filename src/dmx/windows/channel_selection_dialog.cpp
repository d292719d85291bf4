/*
 * Shows the DMX channels as a grid of numbered cells and lets the user mark them with the left
 * mouse button. Each cell is tinted by its value in the shown universe and crossed when its mark
 * is non-zero. The cell size is measured from the font first, because painting, hit testing and
 * the size hint all rely on it. A click flips one mark and repaints just that cell.
 */
#include "dmx/windows/channel_selection_dialog.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tarvolin {

namespace {

const QColor kBackground(220, 220, 255);

}  // namespace

ChannelSelectionDialog::ChannelSelectionDialog(DmxUniverse& marks, const DmxUniverse& shown,
                                               QWidget* parent)
    : QDialog(parent), marks_(marks), shown_(shown) {
    setWindowTitle(QStringLiteral("Select DMX Channels"));
    setObjectName(QStringLiteral("channelsDmxDialog"));
    // Qt no longer erases the background, so paintEvent must fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Must precede resize, since sizeHint multiplies the cell sizes set here.
    measureCells();
    resize(sizeHint());
}

void ChannelSelectionDialog::measureCells() {
    const QFontMetrics metrics = fontMetrics();
    cellWidth_ = metrics.horizontalAdvance(QStringLiteral("512")) + metrics.averageCharWidth() + 2;
    cellHeight_ = metrics.height() + 4;
}

QSize ChannelSelectionDialog::sizeHint() const {
    // The grid and its closing lines.
    return {kColumns * cellWidth_ + 1, kRows * cellHeight_ + 1};
}

QPoint ChannelSelectionDialog::cellOrigin(int channel) const {
    const int index = channel - 1;
    return {(index % kColumns) * cellWidth_, (index / kColumns) * cellHeight_};
}

void ChannelSelectionDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), kBackground);
    painter.setPen(Qt::black);
    const int gridWidth = kColumns * cellWidth_;
    const int gridHeight = kRows * cellHeight_;
    for (int y = 0; y <= gridHeight; y += cellHeight_)
        painter.drawLine(0, y, gridWidth, y);
    for (int x = 0; x <= gridWidth; x += cellWidth_)
        painter.drawLine(x, 0, x, gridHeight);

    for (int channel = 1; channel <= kDmxChannels; ++channel) {
        const QPoint origin = cellOrigin(channel);
        // Starts one pixel in, so the tint leaves the grid lines visible.
        const QRect interior(origin.x() + 1, origin.y() + 1, cellWidth_ - 1, cellHeight_ - 1);
        if (!event->rect().intersects(interior))
            continue;
        const int v = shown_[static_cast<std::size_t>(channel - 1)];
        // Higher values give a deeper blue: 55 paints (200, 200, 255), 255 paints (0, 0, 255).
        if (v != 0)
            painter.fillRect(interior, QColor(255 - v, 255 - v, 255));
        painter.setPen(Qt::black);
        painter.drawText(interior, Qt::AlignCenter, QString::number(channel));
        if (marks_[static_cast<std::size_t>(channel - 1)] != 0) {
            painter.setPen(QPen(Qt::black, 2));
            const int left = origin.x() + 1, top = origin.y() + 1;
            const int right = origin.x() + cellWidth_ - 1, bottom = origin.y() + cellHeight_ - 1;
            painter.drawLine(left, top, right, bottom);
            painter.drawLine(left, bottom, right, top);
        }
    }
}

void ChannelSelectionDialog::toggleAt(QPoint point) {
    // Integer division rounds toward zero, so x = -5 would otherwise land in column 0.
    if (point.x() < 0 || point.y() < 0)
        return;
    const int column = point.x() / cellWidth_;
    const int row = point.y() / cellHeight_;
    if (column >= kColumns || row >= kRows)
        return;
    const int channel = row * kColumns + column + 1;
    std::uint8_t& mark = marks_[static_cast<std::size_t>(channel - 1)];
    // Any non-zero mark is cleared, not just 255.
    mark = mark == 0 ? 255 : 0;
    const QPoint origin = cellOrigin(channel);
    // The extra pixel takes in the lines shared with the right and lower neighbours.
    update(QRect(origin, QSize(cellWidth_ + 1, cellHeight_ + 1)));
}

void ChannelSelectionDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressedSinceRelease_ = true;
    toggleAt(event->position().toPoint());
}

void ChannelSelectionDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressedSinceRelease_ = false;
}

// Qt delivers the second press of a quick pair as a double click, so it must toggle too. The flag
// stops one press from toggling twice when no release came between.
void ChannelSelectionDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressedSinceRelease_)
        return;
    pressedSinceRelease_ = true;
    toggleAt(event->position().toPoint());
}

void SelectChannels(DmxUniverse& marks, const DmxUniverse& shown, QWidget* parent) {
    ChannelSelectionDialog dialog(marks, shown, parent);
    // Blocks until the dialog closes; the result is ignored, so every way of closing is treated
    // alike.
    dialog.exec();
}

}  // namespace tarvolin
