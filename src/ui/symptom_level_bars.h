// The symptom list's level bars, painted over the list's "Output" column as one widget. As cells
// of the list, every cycle's changed bars dirtied the list's viewport: the view repainted through
// its item options and the delegate row by row, with a paint of the viewport's background and a
// model notification per row. One opaque widget over the column costs one update of the strips
// that changed and one paint. It shows what the column's cells showed (the row's background or
// its selection, and the bar); it takes no mouse or key event, so clicks, keys and the list's
// accessibility stay the list's. Window thread only.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "symptoms/slot_loop.h"
#include "ui/kept_painter.h"

class QTableView;

namespace tarvolin {

class SymptomListModel;

class SymptomLevelBars final : public QWidget {
    Q_OBJECT
public:
    // Stands over `list`'s output column; `model` is the list's model and keeps the levels.
    SymptomLevelBars(QTableView& list, const SymptomListModel& model);

    // Takes the model's levels and invalidates the strips of the bars that changed, at once.
    void showLevels();
    // The area the last showLevels invalidated (empty when no bar changed).
    QRect lastInvalidated() const { return lastInvalidated_; }
    // The bar's rectangle in a cell of the column (the cell in this widget's coordinates).
    static QRect barRect(const QRect& cell) { return cell.adjusted(1, 1, -1, -1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Follows the column's place in the list's viewport, and repaints.
    void relocate();
    // The level of every row as the model has it now, after rows came, went or moved.
    void resync();
    QRect cellRect(int row) const;

    QTableView& list_;
    const SymptomListModel& model_;
    const QObject* viewport_ = nullptr;
    std::array<std::uint8_t, kMaxSymptoms> shown_{};
    int columnLeft_ = 0;  // where the column starts (left of 0 while scrolled partly out)
    QRect lastInvalidated_;
    KeptPainter painter_;
};

}  // namespace tarvolin
