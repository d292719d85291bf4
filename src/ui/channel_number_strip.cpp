#include "ui/channel_number_strip.h"

#include <QPainter>

namespace tarvolin {

ChannelNumberStrip::ChannelNumberStrip(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

std::vector<ChannelNumberStrip::Cell> ChannelNumberStrip::cells(std::int32_t offset,
                                                                double height) {
    constexpr double kCellWidth = 10.5;
    const bool sparse = offset > 36;
    std::vector<Cell> result;
    result.reserve(64);
    for (int i = 1; i <= 64; ++i) {
        if (sparse && i % 2 != 0) {
            continue;
        }
        QRectF area((i - 1) * kCellWidth, 0.0, kCellWidth, height);
        if (sparse) {
            area.adjust(-2.0, 0.0, 3.0, 0.0);
        }
        result.push_back({area, QString::number(offset + i)});
    }
    return result;
}

void ChannelNumberStrip::setOffset(std::int32_t newOffset) {
    offset = newOffset;
    update();
}

void ChannelNumberStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(6.2);
    painter.setFont(font);
    for (const Cell& cell : cells(offset, height())) {
        painter.drawText(cell.area, Qt::AlignCenter | Qt::TextSingleLine, cell.text);
    }
}

}  // namespace tarvolin
