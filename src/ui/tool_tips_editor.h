// The "Tool Tips Editor": the names of the 512 DMX channels, edited in place in a list. The texts
// are the project's own (the main window's records): the list shows them as they are, an edit is
// written into them as soon as it is stored, and the project file and the DMX512 Output window
// read them from there.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include "persistence/tool_tips.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace tarvolin {

// The two columns "No." and "Text" over the texts.
class ToolTipsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    ToolTipsModel(ToolTipTexts& texts, QObject* parent);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setText(int row, const QString& text);
    void reload();

private:
    ToolTipTexts& texts_;
};

class ToolTipsEditor final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTextColumn = 1;
    // Enter and Down move the edit on while the edited row is below this one.
    static constexpr int kLastRowReachedByKeys = 510;

    // Window thread. `texts` must outlive the window.
    explicit ToolTipsEditor(ToolTipTexts& texts, QWidget* parent = nullptr);

    // "Tool Tip Editor": to the front when visible, shown otherwise.
    void onToolTipEditor();
    // The texts were replaced (a project was read): the list shows them; an open edit belonged to
    // the texts before and is dropped.
    void reload();
    // Stores the open edit (if any) into its row's text and hides it. True when one was open.
    bool storeEdit();
    // Opens the edit over the "Text" cell of `row` with the row's text and gives it the focus.
    void openEdit(int row);
    // "Clear", after its question.
    void onClear();
    // "Close", the close box, OK and Cancel: the open edit is stored and the window hidden.
    void onClose();

    void accept() override { onClose(); }
    void reject() override { onClose(); }

    // -1 while no edit is open.
    int editedRow() const { return editedRow_; }
    QTableView& list() const { return *list_; }
    QLineEdit& edit() const { return *edit_; }
    QPushButton& clearButton() const { return *clear_; }
    QPushButton& closeButton() const { return *close_; }

signals:
    // A text was stored or all were cleared: windows that show the names refresh them.
    void toolTipsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter outside the edit is the dialog's OK.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void moveEdit(int row);
    void layoutControls();

    ToolTipTexts& texts_;
    ToolTipsModel* model_;
    QTableView* list_;
    QLineEdit* edit_;
    QPushButton* clear_;
    QPushButton* close_;
    int editedRow_ = -1;
};

}  // namespace tarvolin
