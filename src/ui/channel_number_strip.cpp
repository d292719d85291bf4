/*
 * Draws the numbers offset + 1 to offset + 64 in one row of equal cells. The small number font
 * decides the cell width and whether every number fits or only every second one is written.
 * Nothing is cached: each paint works out font, width and cells again, so a new font or offset
 * needs only a repaint.
 */
#include "ui/channel_number_strip.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tarvolin {

ChannelNumberStrip::ChannelNumberStrip(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChannelNumberStrip::sizeHint() const {
    // At the least cell width this is 672 + 4 pixels; the last widened cell reaches 675.
    return QSize(static_cast<int>(std::lround(64 * cellWidth())) + 4,
                 QFontMetrics(numberFont()).height() + 2);
}

QFont ChannelNumberStrip::numberFont() const {
    QFont small = font();
    // A 10 point font becomes 7 points. A font set in pixels reports -1 here and so gets 6.2.
    small.setPointSizeF(std::max(6.2, small.pointSizeF() * 0.7));
    return small;
}

double ChannelNumberStrip::cellWidth() const {
    const QFontMetricsF metrics(numberFont());
    // Two neighbouring cells share "512" and 3 pixels of space: an advance of 20 gives 11.5 per
    // cell.
    return std::max(10.5, (metrics.horizontalAdvance(QStringLiteral("512")) + 3.0) / 2.0);
}

bool ChannelNumberStrip::twoDigitsFit() const {
    return QFontMetricsF(numberFont()).horizontalAdvance(QStringLiteral("64")) + 1.0 <= cellWidth();
}

std::vector<ChannelNumberStrip::Cell> ChannelNumberStrip::cells(std::int32_t offset, double height,
                                                                double kCellWidth,
                                                                bool everyOther) {
    // Above offset 36 the last number passes 100. Offset 64 writes 66, 68 and so on up to 128.
    const bool sparse = offset > 36 || everyOther;
    std::vector<Cell> result;
    result.reserve(64);
    for (int i = 1; i <= 64; ++i) {
        if (sparse && i % 2 != 0) {
            continue;
        }
        QRectF area((i - 1) * kCellWidth, 0.0, kCellWidth, height);
        if (sparse) {
            // The cell borrows room from its skipped neighbours: 10.5 pixels become 15.5.
            area.adjust(-2.0, 0.0, 3.0, 0.0);
        }
        result.push_back({area, QString::number(offset + i)});
    }
    return result;
}

// Change the offset through here while the strip is shown; writing the public field alone requests
// no repaint.
void ChannelNumberStrip::setOffset(std::int32_t newOffset) {
    offset = newOffset;
    update();
}

void ChannelNumberStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(numberFont());
    for (const Cell& cell : cells(offset, height(), cellWidth(), !twoDigitsFit())) {
        painter.drawText(cell.area, Qt::AlignCenter | Qt::TextSingleLine, cell.text);
    }
}

}  // namespace tarvolin
