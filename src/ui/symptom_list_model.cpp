/*
 * Holds the rows of the symptom list and copies their button states into the shared row states.
 * The last entry of rows_ is the empty row, so its button is the master switch and inserting or
 * removing must leave it in place. A click or a set state changes one button and then goes through
 * buttonChanged(), which either applies the master switch or publishes directly. Inserting,
 * removing and clearing publish as well, because the published states are addressed by row number.
 */
#include "ui/symptom_list_model.h"

namespace tarvolin {

SymptomListModel::SymptomListModel(SymptomRowStates& states, QObject* parent)
    : QAbstractTableModel(parent), states_(states) {
    rows_.reserve(kMaxSymptoms + 1);
    // symptomRows() is the size minus one, so the empty row has to exist before publishStates()
    // runs below.
    rows_.push_back(Row{});
    states_.setRowControls(true);
    publishStates();
}

int SymptomListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SymptomListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant SymptomListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == kSymptomColumn) {
                return row.caption;
            }
            if (index.column() == kSceneColumn) {
                return row.target;
            }
            return {};
        // The button's caption has a role of its own, so the display role stays empty for the
        // state and output columns.
        case kButtonCaptionRole:
            return row.button.caption();
        default:
            return {};
    }
}

QVariant SymptomListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const kHeaders[] = {"", "Symptom", "Scene", "Output"};
    return section >= 0 && section < 4 ? QString::fromLatin1(kHeaders[section]) : QString();
}

void SymptomListModel::insertSymptomRow(int row, const QString& caption, const QString& target) {
    // The upper bound is the empty row's own index: with 3 symptoms, a request for row 9 becomes
    // 3, and the new row lands before the empty one.
    row = std::clamp(row, 0, symptomRows());
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(rows_.begin() + row, Row{caption, target, {}, 0});
    endInsertRows();
    publishStates();
}

void SymptomListModel::removeSymptomRow(int row) {
    // The index of the empty row is refused too, so rows_ cannot run empty here.
    if (row < 0 || row >= symptomRows()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    publishStates();
}

void SymptomListModel::clearRows() {
    beginResetModel();
    rows_.clear();
    rows_.push_back(Row{});
    // The new empty row has a clear button, so the remembered master state must return to 0 with
    // it; otherwise the next press could look like no change.
    masterState_ = 0;
    savedStates_.clear();
    endResetModel();
    publishStates();
}

void SymptomListModel::setTarget(int row, const QString& target) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].target == target) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].target = target;
    const QModelIndex cell = index(row, kSceneColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

QString SymptomListModel::caption(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].caption : QString();
}

QString SymptomListModel::target(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].target : QString();
}

void SymptomListModel::setLevels(const std::array<std::uint8_t, kMaxSymptoms>& levels) {
    // The array has kMaxSymptoms entries, so rows beyond that keep their level. No dataChanged is
    // sent, as levels are not item data.
    const int n = std::min(symptomRows(), kMaxSymptoms);
    for (int r = 0; r < n; ++r)
        rows_[static_cast<std::size_t>(r)].level = levels[static_cast<std::size_t>(r)];
}

int SymptomListModel::level(int row) const {
    return row >= 0 && row < symptomRows() ? rows_[row].level : 0;
}

void SymptomListModel::clickButton(int row, Click click) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    ToggleButtonState& b = rows_[static_cast<std::size_t>(row)].button;
    if (click == Click::Left) {
        b.leftClick();
    } else {
        b.rightRelease();
    }
    buttonChanged(row);
}

// A state outside 0 to 2 leaves the button as it is, but the change is still announced and
// published.
void SymptomListModel::setButtonState(int row, int state) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    rows_[static_cast<std::size_t>(row)].button.set(state);
    buttonChanged(row);
}

ToggleButtonState SymptomListModel::buttonState(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].button
                                                            : ToggleButtonState{};
}

// The master switch publishes for itself once it has set the rows, so the empty row does not
// publish here as well.
void SymptomListModel::buttonChanged(int row) {
    const QModelIndex cell = index(row, kStateColumn);
    emit dataChanged(cell, cell, {kButtonCaptionRole});
    if (isEmptyRow(row)) {
        applyMasterSwitch();
    } else {
        publishStates();
    }
}

// Compares the empty row's button with masterState_, the state last applied. Example: rows at 0,
// 1, 2 and the master crossed gives saved states {0, 1, 2} and three rows at 1. Ringing it next
// sets the rows to 2 and leaves the saved states alone. Releasing it brings back 0, 1, 2.
void SymptomListModel::applyMasterSwitch() {
    const int wanted = stateOf(rows_.back().button);
    if (wanted == masterState_) {
        return;
    }
    const int n = symptomRows();
    // Saved just on the step away from 0. Saving again on a change from 1 to 2 would replace the
    // rows' own states with the master's.
    if (masterState_ == 0) {
        savedStates_.assign(static_cast<std::size_t>(n), 0);
        for (int r = 0; r < n; ++r) {
            savedStates_[static_cast<std::size_t>(r)] = stateOf(rows_[r].button);
        }
    }
    for (int r = 0; r < n; ++r) {
        // On release, a row beyond the end of the saved states falls back to 0.
        const int state = wanted != 0 ? wanted
                          : r < static_cast<int>(savedStates_.size())
                              ? savedStates_[static_cast<std::size_t>(r)]
                              : 0;
        // Set on the button directly rather than through setButtonState(), so the whole change
        // needs one signal and one publishing.
        rows_[static_cast<std::size_t>(r)].button.set(state);
    }
    if (wanted == 0) {
        savedStates_.clear();
    }
    masterState_ = wanted;
    if (n > 0) {
        emit dataChanged(index(0, kStateColumn), index(n - 1, kStateColumn), {kButtonCaptionRole});
    }
    publishStates();
}

// Writes all kMaxSymptoms entries, with 0 for those past the last symptom. After going from 3 rows
// to 2, entry 2 is cleared and does not keep the state of the row that moved up.
void SymptomListModel::publishStates() {
    const int n = symptomRows();
    for (int r = 0; r < kMaxSymptoms; ++r) {
        const int state = r < n ? stateOf(rows_[static_cast<std::size_t>(r)].button) : 0;
        states_.set(r, static_cast<RowState>(state));
    }
}

}  // namespace tarvolin
