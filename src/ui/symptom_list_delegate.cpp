/*
 * Draws a push button in the state column and turns mouse releases on it into clickButton() calls
 * on the model. Painting and hit testing share buttonRect(), so the clickable area is the drawn
 * one. Other columns get the standard delegate, except that the output column is left unpainted.
 */
#include "ui/symptom_list_delegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "ui/symptom_list_model.h"

namespace tarvolin {

QRect SymptomListDelegate::buttonRect(const QRect& cell) {
    QRect r = cell.adjusted(0, 0, 0, -1);
    // At most 20 pixels wide, at the cell's left: a cell of 100 by 24 gives a button of 20 by 23,
    // while a cell 15 wide keeps its 15.
    r.setWidth(std::min(r.width(), 20));
    return r;
}

void SymptomListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (index.column() == SymptomListModel::kStateColumn) {
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = index.data(SymptomListModel::kButtonCaptionRole).toString();
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
        return;
    }
    // The output column is covered by SymptomLevelBars, which paints its cells.
    if (index.column() == SymptomListModel::kOutputColumn)
        return;
    QStyledItemDelegate::paint(painter, option, index);
}

bool SymptomListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    auto* list = qobject_cast<SymptomListModel*>(model);
    // With a model of another class the cast gives null and the event takes the standard path.
    if (list && index.column() == SymptomListModel::kStateColumn &&
        (event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (buttonRect(option.rect).contains(mouse->position().toPoint())) {
            if (mouse->button() == Qt::LeftButton) {
                list->clickButton(index.row(), SymptomListModel::Click::Left);
                // True marks the event as handled; other buttons and releases beside the button
                // fall through to the base class.
                return true;
            }
            if (mouse->button() == Qt::RightButton) {
                list->clickButton(index.row(), SymptomListModel::Click::Right);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace tarvolin
