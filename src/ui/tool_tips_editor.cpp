/*
 * Shows the channel texts in a two-column table and edits them through a single line edit laid
 * over the chosen cell. The table's own editing is off; mouse presses and keys reach the editor
 * through an event filter. editedRow_ tells whether an edit is open, and storeEdit() is the path
 * by which typed text gets into the shared texts. Moving, scrolling, clicking elsewhere, clearing
 * and closing store the open edit first, while reload() drops it.
 */
#include "ui/tool_tips_editor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/user_messages.h"

namespace tarvolin {

ToolTipsModel::ToolTipsModel(ToolTipTexts& texts, QObject* parent)
    : QAbstractTableModel(parent), texts_(texts) {}

int ToolTipsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kDmxChannels;
}

int ToolTipsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ToolTipsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    if (index.column() == 0) {
        // Rows count from 0 and the shown numbers from 1, so row 0 reads "1.".
        return QStringLiteral("%1.").arg(index.row() + 1);
    }
    return QString::fromStdString(texts_[static_cast<std::size_t>(index.row())]);
}

QVariant ToolTipsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == 0 ? QStringLiteral("No.") : QStringLiteral("Text");
}

// Does not check the row: storeEdit() passes one that openEdit() has already found to be in range.
void ToolTipsModel::setText(int row, const QString& text) {
    texts_[static_cast<std::size_t>(row)] = text.toStdString();
    const QModelIndex cell = index(row, ToolTipsEditor::kTextColumn);
    emit dataChanged(cell, cell);
}

// The texts are changed outside the model, so an empty reset is enough to make the views read them
// again.
void ToolTipsModel::reload() {
    beginResetModel();
    endResetModel();
}

ToolTipsEditor::ToolTipsEditor(ToolTipTexts& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
    setWindowTitle(QStringLiteral("Tool Tips Editor"));
    setObjectName(QStringLiteral("toolTipsEditor"));

    model_ = new ToolTipsModel(texts_, this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("toolTipList"));
    list_->setModel(model_);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->verticalHeader()->hide();
    // Rows and the number column follow the font: "512." is shown whole in any font.
    const QFontMetrics metrics = list_->fontMetrics();
    list_->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setMinimumSectionSize(metrics.height());
    // The style's focus margin plus one pixel, on both sides: a margin of 2 gives 6 pixels.
    const int cellMargin = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    list_->setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("512.")) + cellMargin +
                                 metrics.averageCharWidth());
    list_->setColumnWidth(kTextColumn, metrics.averageCharWidth() * 28);
    list_->horizontalHeader()->setStretchLastSection(true);
    // Mouse presses on the cells are delivered to the viewport, not to the table view, so the
    // filter has to sit there.
    list_->viewport()->installEventFilter(this);
    // Scrolling would leave the edit over another row's cell.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { storeEdit(); });

    // As a child of the viewport the edit shares the coordinates of visualRect(), which can
    // therefore be used as its geometry unchanged.
    edit_ = new QLineEdit(list_->viewport());
    edit_->setObjectName(QStringLiteral("toolTipEdit"));
    edit_->setFrame(false);
    edit_->hide();
    edit_->installEventFilter(this);

    clear_ = new QPushButton(QStringLiteral("C&lear"), this);
    clear_->setObjectName(QStringLiteral("clear"));
    // With auto default on, Enter on the focused button would press it instead of reaching
    // keyPressEvent().
    clear_->setAutoDefault(false);
    connect(clear_, &QPushButton::clicked, this, &ToolTipsEditor::onClear);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &ToolTipsEditor::onClose);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, column->contentsMargins().bottom() / 2);
    column->addWidget(list_, 1);
    column->addLayout(buttons);
    buttons->setContentsMargins(4, 0, 4, 0);

    // Both columns, the vertical scroll bar and the frame fit in this width, which matters because
    // the horizontal scroll bar is switched off.
    const int listWidth = list_->columnWidth(0) + list_->columnWidth(kTextColumn) +
                          list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth();
    resize(listWidth, 24 * list_->verticalHeader()->defaultSectionSize());
}

void ToolTipsEditor::onToolTipEditor() {
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
}

void ToolTipsEditor::reload() {
    edit_->hide();
    // Cleared before the model resets: a reset can move the scroll bar, whose signal calls
    // storeEdit(), and that would write the old text into the new texts.
    editedRow_ = -1;
    model_->reload();
}

bool ToolTipsEditor::storeEdit() {
    if (editedRow_ < 0) {
        return false;
    }
    const int row = editedRow_;
    // Cleared before anything is signalled, so a nested call from a slot finds no open edit and
    // returns. Hiding the edit keeps its text, which is read afterwards.
    editedRow_ = -1;
    edit_->hide();
    model_->setText(row, edit_->text());
    emit toolTipsChanged();
    return true;
}

// The order matters. The previous edit is stored before its text is overwritten, and the list
// scrolls before visualRect() is asked, since scrolling moves the cell. editedRow_ is set after
// the scrolling, because the scroll signal would otherwise store and close the edit at once.
void ToolTipsEditor::openEdit(int row) {
    if (row < 0 || row >= kDmxChannels) {
        return;
    }
    storeEdit();
    const QModelIndex cell = model_->index(row, kTextColumn);
    list_->scrollTo(cell);
    list_->selectionModel()->setCurrentIndex(
        cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    edit_->setText(QString::fromStdString(texts_[static_cast<std::size_t>(row)]));
    edit_->setGeometry(list_->visualRect(cell));
    editedRow_ = row;
    edit_->show();
    edit_->selectAll();
    edit_->setFocus();
}

void ToolTipsEditor::moveEdit(int row) {
    // The typed text is kept even where the edit cannot move on.
    const int target = row < 0 || row >= kDmxChannels ? editedRow_ : row;
    storeEdit();
    openEdit(target);
}

void ToolTipsEditor::onClear() {
    if (userMessages().show("Clear all ToolTips?", "Tool Tips", MessageIcon::Question,
                            MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    // Closes the edit before the texts are emptied; left open, it would write its text back when
    // stored later. Answering anything but Yes leaves the edit open and untouched.
    storeEdit();
    for (std::string& text : texts_) {
        text.clear();
    }
    model_->reload();
    emit toolTipsChanged();
}

void ToolTipsEditor::onClose() {
    storeEdit();
    hide();
}

bool ToolTipsEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress && editedRow_ >= 0) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            // From row 509 the edit goes to 510. From 510 on, -1 is passed, so the text is stored
            // and the same row opens again.
            moveEdit(editedRow_ < kLastRowReachedByKeys ? editedRow_ + 1 : -1);
            return true;
        }
        if (key == Qt::Key_Up) {
            moveEdit(editedRow_ > 0 ? editedRow_ - 1 : -1);
            return true;
        }
        return false;
    }
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press anywhere in the cell area stores the edit, also on a number or below the rows.
        // The event is then passed on, so the list still handles its own selection.
        storeEdit();
        const QModelIndex cell =
            list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (cell.isValid() && cell.column() == kTextColumn) {
            openEdit(cell.row());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ToolTipsEditor::keyPressEvent(QKeyEvent* event) {
    // Handled here because QDialog would look for a default button to press, and neither button is
    // made one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ToolTipsEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
}

void ToolTipsEditor::layoutControls() {
    // The layout places the list and the buttons; the open edit follows its cell.
    if (editedRow_ >= 0) {
        // Resizing changes the stretched "Text" column, so the edit takes the cell's new
        // rectangle.
        edit_->setGeometry(list_->visualRect(model_->index(editedRow_, kTextColumn)));
    }
}

}  // namespace tarvolin
