// "Select DMX Channels": all 512 channels on a 32 x 16 map. A click marks or unmarks a channel in
// the caller's array at once; a second array is shown as shades of blue. Window thread; modal.
#pragma once

#include <QDialog>
#include <QPoint>

#include "scenes/scene_data.h"

namespace tarvolin {

class ChannelSelectionDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 32;
    static constexpr int kRows = 16;

    // Edits `marks` (non-zero = marked) and shows `shown`; both must outlive the window.
    ChannelSelectionDialog(DmxUniverse& marks, const DmxUniverse& shown, QWidget* parent = nullptr);

    // Where channel `channel` (1..512) has its cell, top-left corner, and how large a cell is:
    // room for "512" and a little more in the dialog's font, a line and a little high.
    QPoint cellOrigin(int channel) const;
    QSize cellSize() const { return {cellWidth_, cellHeight_}; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void toggleAt(QPoint point);
    void measureCells();

    DmxUniverse& marks_;
    const DmxUniverse& shown_;
    // Some platforms deliver a double click's second press as a press and a double click, others
    // as the double click alone; either way the second press toggles once.
    bool pressedSinceRelease_ = false;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
};

// Opens the grid on `marks` and `shown` and returns when it is closed; the changes are kept
// however it is closed.
void SelectChannels(DmxUniverse& marks, const DmxUniverse& shown, QWidget* parent = nullptr);

}  // namespace tarvolin
