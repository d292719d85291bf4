// The strip of 64 channel numbers under the bars of the DMX output window.
#pragma once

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
    // The numbers painted for a page starting after `offset`, with their cells. From the second
    // page on only every other number is written so three digits do not overlap.
    static std::vector<Cell> cells(std::int32_t offset, double height);

    void setOffset(std::int32_t offset);
    std::int32_t offset = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarvolin
