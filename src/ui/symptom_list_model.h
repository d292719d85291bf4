// The symptom list of the main window: one row per symptom of the table and the empty last row.
// Each row carries its row button (crossed = forced on, ringed = muted) and its level bar; the
// button of the empty row is the master switch of all rows. Captions and target texts are kept
// here as the list shows them; the table is changed only by the main window's commands.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "symptoms/slot_loop.h"
#include "ui/toggle_button.h"

namespace tarvolin {

class SymptomListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kStateColumn = 0, kSymptomColumn = 1, kSceneColumn = 2, kOutputColumn = 3 };
    enum Role { kButtonCaptionRole = Qt::UserRole + 1 };
    enum class Click { Left, Right };

    // `states` receives every row's state whenever it changes; it must outlive the model.
    explicit SymptomListModel(SymptomRowStates& states, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows with a symptom (the list has one more, the empty row).
    int symptomRows() const { return static_cast<int>(rows_.size()) - 1; }
    bool isEmptyRow(int row) const { return row == symptomRows(); }

    // Inserts a symptom row before row `row` (0..symptomRows()); its button starts clear.
    void insertSymptomRow(int row, const QString& caption, const QString& target);
    void removeSymptomRow(int row);
    // Only the empty row remains; the master switch is released.
    void clearRows();
    void setTarget(int row, const QString& target);
    QString caption(int row) const;
    QString target(int row) const;

    // The level bars, from the cycle's slot display (entry r for row r). They are no item data:
    // SymptomLevelBars paints them over the output column and takes them with showLevels().
    void setLevels(const std::array<std::uint8_t, kMaxSymptoms>& levels);
    int level(int row) const;

    // A click on a row button (the empty row's is the master switch).
    void clickButton(int row, Click click);
    void setButtonState(int row, int state);
    ToggleButtonState buttonState(int row) const;
    // The master switch's effect on the rows: on its first use the rows' states are saved and
    // every row takes the master state; when it is released the saved states come back.
    void applyMasterSwitch();
    int masterState() const { return masterState_; }

private:
    struct Row {
        QString caption;
        QString target;
        ToggleButtonState button;
        std::uint8_t level = 0;
    };
    static int stateOf(const ToggleButtonState& b) { return b.crossed ? 1 : b.ringed ? 2 : 0; }
    void publishStates();
    void buttonChanged(int row);

    SymptomRowStates& states_;
    std::vector<Row> rows_;
    int masterState_ = 0;
    std::vector<int> savedStates_;
};

}  // namespace tarvolin
