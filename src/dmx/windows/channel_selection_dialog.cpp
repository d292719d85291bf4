/*
 * Paints the channel map and flips a mark in the caller's array for each accepted left press.
 * There is no working copy: paintEvent reads both arrays on every repaint, and toggleAt writes the
 * mark and then asks for a repaint of that cell alone. The press, release and double-click
 * handlers share pressedSinceRelease_, which decides whether a double click still has a toggle to
 * make.
 */
#include "dmx/windows/channel_selection_dialog.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tarvolin {

namespace {

const QColor kBackground(220, 220, 255);
constexpr int kGridWidth = ChannelSelectionDialog::kColumns * ChannelSelectionDialog::kCellWidth;
constexpr int kGridHeight = ChannelSelectionDialog::kRows * ChannelSelectionDialog::kCellHeight;

}  // namespace

ChannelSelectionDialog::ChannelSelectionDialog(DmxUniverse& marks, const DmxUniverse& shown,
                                               QWidget* parent)
    : QDialog(parent), marks_(marks), shown_(shown) {
    setWindowTitle(QStringLiteral("Select DMX Channels"));
    setObjectName(QStringLiteral("channelsDmxDialog"));
    // Qt does not erase the background under this attribute, so paintEvent has to fill the whole
    // exposed area before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(967, 344);
}

// Numbers run left to right, then down. Channel 34 has index 33, so column 1 and row 1, and its
// corner is (30, 20).
QPoint ChannelSelectionDialog::cellOrigin(int channel) {
    const int index = channel - 1;
    return {(index % kColumns) * kCellWidth, (index / kColumns) * kCellHeight};
}

void ChannelSelectionDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), kBackground);
    painter.setPen(Qt::black);
    for (int y = 0; y <= kGridHeight - kCellHeight; y += kCellHeight)
        painter.drawLine(0, y, kGridWidth, y);
    for (int x = 0; x <= kGridWidth - kCellWidth; x += kCellWidth)
        painter.drawLine(x, 0, x, kGridHeight);

    for (int channel = 1; channel <= kDmxChannels; ++channel) {
        const QPoint origin = cellOrigin(channel);
        const QRect interior(origin.x() + 1, origin.y() + 1, kCellWidth - 1, kCellHeight - 1);
        if (!event->rect().intersects(interior))
            continue;
        // A higher value takes more red and green away: 100 gives (155, 155, 255) and 255 gives
        // pure blue. Zero keeps the background.
        const int v = shown_[static_cast<std::size_t>(channel - 1)];
        if (v != 0)
            painter.fillRect(interior, QColor(255 - v, 255 - v, 255));
        painter.setPen(Qt::black);
        painter.drawText(interior, Qt::AlignCenter, QString::number(channel));
        if (marks_[static_cast<std::size_t>(channel - 1)] != 0) {
            painter.setPen(QPen(Qt::black, 2));
            const int left = origin.x() + 1, top = origin.y() + 1;
            const int right = origin.x() + kCellWidth - 1, bottom = origin.y() + kCellHeight - 1;
            painter.drawLine(left, top, right, bottom);
            painter.drawLine(left, bottom, right, top);
        }
    }
}

void ChannelSelectionDialog::toggleAt(QPoint point) {
    // Tested before dividing, because integer division rounds toward zero and x = -5 would
    // otherwise land in column 0.
    if (point.x() < 0 || point.y() < 0)
        return;
    const int column = point.x() / kCellWidth;
    const int row = point.y() / kCellHeight;
    if (column >= kColumns || row >= kRows)
        return;
    // The inverse of cellOrigin: point (65, 45) is column 2, row 2, hence channel 67.
    const int channel = row * kColumns + column + 1;
    std::uint8_t& mark = marks_[static_cast<std::size_t>(channel - 1)];
    mark = mark == 0 ? 255 : 0;
    const QPoint origin = cellOrigin(channel);
    // One pixel more each way takes in the lines shared with the right and lower neighbours but
    // not their interiors, so paintEvent redraws just this cell.
    update(QRect(origin, QSize(kCellWidth + 1, kCellHeight + 1)));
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

// With the flag still set, the second press has already toggled in mousePressEvent. With it
// cleared by the release, this event is the only sign of that press and toggles here.
void ChannelSelectionDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressedSinceRelease_)
        return;
    pressedSinceRelease_ = true;
    toggleAt(event->position().toPoint());
}

void SelectChannels(DmxUniverse& marks, const DmxUniverse& shown, QWidget* parent) {
    ChannelSelectionDialog dialog(marks, shown, parent);
    dialog.exec();
}

}  // namespace tarvolin
