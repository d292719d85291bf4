/*
 * Draws a row of vertical bars in one widget and repaints as little as it can. New values are
 * compared with the stored ones, the strips that differ are merged into one update, and the paint
 * that follows redraws the bars touching that area from the stored values. Painting, invalidating
 * and tool tips all take their geometry from the same rounded cells, so they agree on where a bar
 * stands.
 */
#include "ui/level_bar_row.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/kept_painter.h"
#include "ui/level_bar.h"

namespace tarvolin {

namespace {
// The bars are ten lines of text tall: tall enough to read a level, growing with the font.
constexpr int kBarLines = 10;
}  // namespace

LevelBarRow::LevelBarRow(int count, QWidget* parent)
    : QWidget(parent),
      values_(static_cast<std::size_t>(count), 0),
      tips_(static_cast<std::size_t>(count)) {
    // Qt no longer clears the background before a paint, so the bars must cover what they repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LevelBarRow::setCellWidth(double width) {
    cellWidth_ = width;
    updateGeometry();
    update();
}

// Both edges are rounded from the exact product, so neighbours share an edge without gap or
// overlap: at width 10.5 the cells start at 0, 11, 21 and 32.
QRect LevelBarRow::cellRect(int index) const {
    const int left = static_cast<int>(std::lround(index * cellWidth_));
    const int right = static_cast<int>(std::lround((index + 1) * cellWidth_));
    return QRect(left, 0, right - left, height());
}

int LevelBarRow::barAt(int x) const {
    if (x < 0 || cellWidth_ <= 0.0)
        return -1;
    // At width 10.4, x = 10 divides to index 0, but cell 0 ends before 10, so the index moves on
    // to 1.
    int index = static_cast<int>(x / cellWidth_);
    // Rounding may put x into the neighbour's cell.
    if (index < count() && !cellRect(index).contains(x, 0))
        index += x < cellRect(index).left() ? -1 : 1;
    return index >= 0 && index < count() ? index : -1;
}

QSize LevelBarRow::sizeHint() const {
    return QSize(static_cast<int>(std::lround(count() * cellWidth_)),
                 fontMetrics().height() * kBarLines);
}

void LevelBarRow::setValues(std::span<const int> values) {
    QRect changed;
    const std::size_t n = std::min(values.size(), values_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int v = std::clamp(values[i], 0, 255);
        if (v == values_[i])
            continue;
        const QRect cell = cellRect(static_cast<int>(i));
        const QRect client(0, 0, cell.width(), cell.height());
        const QRect strip =
            LevelBar::valueStripFor(client, true, LevelBar::pixelsPerUnitFor(client, true),
                                    values_[i], v, devicePixelRatioF())
                .translated(cell.left(), 0);
        changed = changed.united(strip);
        // Stored even when the strip is empty, and only after the strip was measured from the old
        // value.
        values_[i] = v;
    }
    lastInvalidated_ = changed;
    if (!changed.isEmpty())
        update(changed);
}

void LevelBarRow::setTip(int index, const QString& tip) {
    tips_[static_cast<std::size_t>(index)] = tip;
}

bool LevelBarRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = barAt(help->pos().x());
        if (index >= 0 && !tip(index).isEmpty()) {
            QToolTip::showText(help->globalPos(), tip(index), this, cellRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void LevelBarRow::paintEvent(QPaintEvent* event) {
    KeptPainter::Painting painting(painter_, this);
    QPainter& painter = painting.painter();
    // This is a bounding rectangle, so unchanged bars between two changed ones are painted too.
    const QRect dirty = event->rect();
    for (int i = 0; i < count(); ++i) {
        const QRect cell = cellRect(i);
        if (!cell.intersects(dirty))
            continue;
        // Each bar paints at its own origin, as a bar widget of its own would.
        const QRect client(0, 0, cell.width(), cell.height());
        // paintBar may change the style it is given, so each bar gets a fresh one.
        std::uint8_t style = LevelBar::kGradient;
        painter.translate(cell.left(), 0);
        LevelBar::paintBar(painter, client, value(i), LevelBar::pixelsPerUnitFor(client, true),
                           true, style);
        painter.translate(-cell.left(), 0);
    }
}

}  // namespace tarvolin
