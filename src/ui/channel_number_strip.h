// The strip of 64 channel numbers under the bars of the DMX output window.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace tarvolin {

class ChannelNumberStrip : public QWidget {
    Q_OBJECT
public:
    explicit ChannelNumberStrip(QWidget* parent = nullptr);

    struct Cell {
        QRectF area;
        QString text;
    };
    // The numbers painted for a page starting after `offset`, with their cells `cellWidth` wide.
    // From the second page on only every other number is written so three digits do not overlap;
    // `everyOther` does so on the first page too.
    static std::vector<Cell> cells(std::int32_t offset, double height, double cellWidth = 10.5,
                                   bool everyOther = false);

    // The strip's small font: the user's font at about two thirds of its size.
    QFont numberFont() const;
    // The width of one channel's cell: 10.5 pixels, wider only when "512" does not fit two cells
    // of the number font (large fonts).
    double cellWidth() const;
    // Whether two digits fit one cell in the number font; if not, the first page writes every
    // other number as well.
    bool twoDigitsFit() const;

    void setOffset(std::int32_t offset);
    // 64 cells wide, with room for the last number's overhang, and one line of the number font.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    std::int32_t offset = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvolin
