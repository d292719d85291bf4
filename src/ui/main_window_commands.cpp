// The symptom list commands and the program buttons.
#include "ui/main_window.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

#include "platform/user_messages.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/windows/symptom_settings_link.h"
#include "ui/info_bar.h"
#include "ui/main_window_internal.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

using namespace main_window;

// --- Selection ---------------------------------------------------------------------------------

int MainWindow::selectionMark() const {
    // The current row and the selection are separate in Qt: this is the row with the focus, which
    // may exist while nothing is selected. Returns -1 when there is none.
    const QModelIndex current = list_->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Ascending row numbers of the selection. Qt promises no order for selectedRows(), and
// removeRowsFrom needs the topmost row first.
std::vector<int> MainWindow::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection and makes the last given row current, so that selectionMark() follows it.
// An empty vector clears the selection but leaves the current row.
void MainWindow::selectRows(const std::vector<int>& rows) {
    QItemSelectionModel* selection = list_->selectionModel();
    selection->clearSelection();
    for (int r : rows) {
        selection->select(model_->index(r, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.empty()) {
        // NoUpdate moves the current row without touching the selection just built.
        selection->setCurrentIndex(model_->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
    }
}

// Returns true when the caller may go on. A setting open on a row above fromRow stays open; with
// fromRow -1 it is closed whatever row it edits. Unapplied changes are asked about first, and only
// Cancel returns false, leaving the window as it was.
bool MainWindow::closeSettingFirst(int fromRow) {
    if (!setting_ || !setting_->exists() || setting_->editedRow() < 0) {
        return true;
    }
    if (fromRow >= 0 && setting_->editedRow() < fromRow) {
        return true;
    }
    if (setting_->changed()) {
        const MessageAnswer answer = userMessages().show(
            "Apply symptom " + setting_->title().toStdString() + " ?", "Symptom changed",
            MessageIcon::Question, MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) {
            return false;
        }
        if (answer == MessageAnswer::Yes) {
            setting_->apply();
        }
    }
    setting_->destroyWindow();
    return true;
}

// --- List commands -----------------------------------------------------------------------------

void MainWindow::onAdd() {
    const int kind = kinds_->currentIndex();
    int r = selectionMark();
    const int n = model_->symptomRows();
    if (r < 0) {
        // Without a current row the new symptom goes to the end.
        r = n;
    } else if (r > n) {
        r = 0;
    }
    if (kind < 0 || kind >= kSymptomKinds) {
        list_->setFocus();
        return;
    }
    if (n >= kMaxSymptoms) {
        return;
    }
    // Inserting at r shifts the rows from r down, so a setting open on one of them would point at
    // the wrong symptom. One above r keeps its row number.
    if (!closeSettingFirst(r)) {
        userMessages().inform("At first close Symptom Setting dialog.", "");
        return;
    }
    int number = 0;
    bool added = false;
    {
        auto guard = table_.lock();
        // The counter is read under the same lock as the add and before it, so the caption gets
        // the number that stood when this symptom was added.
        number = guard->symptomCounter;
        added = AddSymptom(*guard, r, static_cast<SymptomType>(kind));
    }
    if (added) {
        model_->insertSymptomRow(r, q(rowCaption(number, kind)), QString());
    }
    list_->setFocus();
}

// Expects ascending rows. Each pass removes the topmost and lowers the rest by one: {1, 3, 4}
// removes row 1, leaves {2, 3}, removes row 2, leaves {2} and removes row 2 again. Table and list
// model change in step, and an empty row ends the loop.
void MainWindow::removeRowsFrom(const std::vector<int>& initiallySelected) {
    std::vector<int> selected = initiallySelected;
    int r = -1;
    while (!selected.empty()) {
        r = selected.front();
        if (model_->isEmptyRow(r)) {
            break;
        }
        {
            auto guard = table_.lock();
            RemoveSymptom(*guard, r);
        }
        model_->removeSymptomRow(r);
        // The rows below moved up by one and stay selected.
        selected.erase(selected.begin());
        for (int& s : selected) {
            --s;
        }
    }
    list_->setFocus();
    if (r >= 0) {
        // Selects what moved into the place of the last row handled, limited to symptomRows() when
        // nothing followed it.
        selectRows({std::min(r, model_->symptomRows())});
    }
}

void MainWindow::onRemove() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        return;
    }
    if (!closeSettingFirst(-1)) {
        userMessages().inform("At first close Symptom Setting dialog.", "");
        return;
    }
    removeRowsFrom(rows);
}

void MainWindow::insertEmptyRowOnly() {
    model_->clearRows();
}

void MainWindow::onRemoveAll() {
    if (userMessages().show("Do you want remove all symptoms?", "Confirmation",
                            MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    // Unlike onRemove this asks nothing about unapplied changes: the symptom being edited goes
    // with all the others.
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    {
        auto guard = table_.lock();
        ClearSymptomTable(*guard);
    }
    insertEmptyRowOnly();
}

void MainWindow::onReset() {
    if (userMessages().show("Do you want clear all symptoms settings?", "Confirmation",
                            MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    {
        auto guard = table_.lock();
        const int n = guard->count();
        // Table entries count from 1 here, while the list rows below count from 0.
        for (int e = 1; e <= n; ++e) {
            ResetSymptomDefaults(guard->entry(e), guard->entry(e).kind);
        }
    }
    for (int r = 0; r < model_->symptomRows(); ++r) {
        model_->setTarget(r, QString());
    }
    // Averages, Time Reloaders and start delays count from here again. Before the first RUN the
    // cycle does not run and the count is reset in place; while it runs the cycle resets it on
    // its own thread before its next analysis.
    if (!engineStarted_) {
        state_.analysis.cycleCount = 0;
    } else {
        state_.analysisResetRequested = true;
    }
}

void MainWindow::onSceneReset() {
    for (int r : selectedRows()) {
        if (!model_->isEmptyRow(r)) {
            auto guard = table_.lock();
            ClearSlotTarget(*guard, r);
        }
        model_->setTarget(r, QString());
    }
}

void MainWindow::onSetup() {
    const int r = selectionMark();
    if (r < 0 || model_->isEmptyRow(r)) {
        userMessages().inform("You must select symtpom from Active Music Symptoms.", "Setup");
        return;
    }
    if (openReloaderSetting(r)) {
        return;
    }
    // The one setting window is reused, so it has to leave its present row first. After Cancel it
    // stays there and row r is not opened.
    if (!closeSettingFirst(-1)) {
        return;
    }
    if (!setting_) {
        // Made at the first use and kept. ownSetting_ owns the object, setting_ is the pointer the
        // other commands test and use.
        ownSetting_ = MakeSymptomSettingLink(*this);
        setting_ = ownSetting_.get();
    }
    setting_->open(r);
}

// Inserts a copy of the current row at r + offset, counted before the insert: 1 is directly below,
// -1 above the previous row, 2 below the next one. Returns true only when both table and list hold
// the copy, which the move commands rely on before they remove the source.
bool MainWindow::copyCommand(int offset) {
    const int r = selectionMark();
    if (r < 0 || model_->isEmptyRow(r) || selectedRows().empty()) {
        return false;
    }
    selectRows({r});
    const int n = model_->symptomRows();
    // With n = 5, row 0 cannot go up (-1) and row 4 cannot go down (6 > 5), but row 3 can go down,
    // as 5 is the end of the list.
    if (n >= kMaxSymptoms || r + offset < 0 || r + offset > n) {
        return false;
    }
    if (!closeSettingFirst(r)) {
        userMessages().inform("At first close Symptom Setting dialog.", "");
        return false;
    }
    const int destination = r + offset;
    CopyResult result;
    QString target;
    int kind = 0;
    {
        auto guard = table_.lock();
        // Read before the copy: with offset -1 the insert pushes the source to r + 1, and row r
        // would then be another symptom.
        kind = guard->row(r).kind;
        target = q(guard->row(r).targetName);
        result = CopySymptom(*guard, r, offset, offset == 1);
    }
    if (!result.done) {
        return false;
    }
    model_->insertSymptomRow(destination, q(rowCaption(result.shownNumber, kind)), target);
    return true;
}

void MainWindow::onCopy() {
    copyCommand(1);
    list_->setFocus();
}

// A move is a copy followed by removing the source. From row 2 the copy lands at 1, the source
// slides to 3 and is removed, and row 1 is selected.
void MainWindow::onMoveUp() {
    const int r = selectionMark();
    if (copyCommand(-1)) {
        // The source moved one row down when the copy went in above it.
        const int source = r + 1;
        {
            auto guard = table_.lock();
            RemoveSymptom(*guard, source);
        }
        model_->removeSymptomRow(source);
        selectRows({r - 1});
    }
    list_->setFocus();
}

// From row 2 the copy lands at 4, below the next symptom. The source is still at 2; removing it
// brings the copy to 3, which is selected.
void MainWindow::onMoveDown() {
    const int r = selectionMark();
    if (copyCommand(2)) {
        {
            auto guard = table_.lock();
            RemoveSymptom(*guard, r);
        }
        model_->removeSymptomRow(r);
        selectRows({r + 1});
    }
    list_->setFocus();
}

// --- Program buttons ---------------------------------------------------------------------------

void MainWindow::startWatchdog() {
    watchdog_.stop();
    watchdog_.start(kWatchdogMs);
}

// The first press starts the engine, if the options ask for its timer; every later press only
// toggles the pause. engineStarted_ also tells onReset whether the cycle must do the reset itself.
void MainWindow::onRun() {
    if (!engineStarted_) {
        engineStarted_ = true;
        state_.paused = false;
        if (options_.startTimer) {
            if (show_.engine().StartEngine()) {
                const std::string capture = "Capture: " + show_.captureScheduling().text();
                schedulingLine_ = "Cycle: " + show_.engine().scheduling().text();
                logStatistic(schedulingLine_);
                logStatistic(capture);
                // Joined only after both lines are logged, so the log gets two entries and the
                // info bar one text of two lines.
                schedulingLine_ += "\n" + capture;
                if (infoBar_)
                    infoBar_->setSchedulingLine(schedulingLine_);
            } else {
                logStatistic("Engine timer could not be started.");
            }
        }
        runButton_->setText(QStringLiteral("Stop"));
        startWatchdog();
        return;
    }
    if (!show_.paused()) {
        show_.setPaused(true);
        runButton_->setText(QStringLiteral("Run"));
        watchdog_.stop();
    } else {
        show_.setPaused(false);
        runButton_->setText(QStringLiteral("Stop"));
        startWatchdog();
    }
}

void MainWindow::onFixedDmx() {
    const bool hold = !show_.holding();
    show_.setHold(hold);
    // The caption names what the next press does, not the present state; onBlackout does the same.
    fixedButton_->setText(hold ? QStringLiteral("Run DMX") : QStringLiteral("Fixed DMX"));
}

void MainWindow::onBlackout() {
    const bool on = !show_.blackout();
    show_.setBlackout(on);
    blackoutButton_->setText(on ? QStringLiteral("DMX ON") : QStringLiteral("Blackout"));
}

}  // namespace tarvolin
