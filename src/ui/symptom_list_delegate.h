// Draws the row buttons of the symptom list and turns clicks on a row button into
// its state change, so the list needs no child widget per row.
#pragma once

#include <QStyledItemDelegate>

namespace tarvolin {

class SymptomListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The button's rectangle inside column 0's cell: at most 20 pixels wide.
    static QRect buttonRect(const QRect& cell);
};

}  // namespace tarvolin
