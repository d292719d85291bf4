// The symptom list's commands on the main window and the table behind it, the captions of the
// program buttons and the master row.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include "symptoms/symptom_catalogue.h"
#include "ui/support/desktop_fixture.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// Checks the symptom list's commands by calling the window's handlers, clicking its model or list,
// or sending bus messages, then compares what is shown with what the cycle reads. The list exists
// twice: as rows of the list model and as rows of the table behind a lock, and the helpers here
// read or write both so that a command which changes just one of them fails. The model has one
// more row than there are symptoms, an empty row at the end that is also the master row. Table
// guards are taken in short blocks or at the end of a test, after the commands have run.
class SymptomListTest : public DesktopFixture {
protected:
    // The base fixture is set up first because startWindow() builds on it. Messages shown during
    // start-up are dropped, so a test that counts messages sees only its own.
    void SetUp() override {
        DesktopFixture::SetUp();
        startWindow();
        messages.shown.clear();
    }
    // Kinds of entries 1..N and the table's N, which must match the list.
    std::vector<int> kinds() {
        // entry() counts from 1 to count(), while row() counts from 0, so element i of the result
        // describes table row i.
        auto guard = window->table().lock();
        // A mismatch is reported with EXPECT because a function that returns a value cannot use
        // ASSERT.
        EXPECT_EQ(guard->count(), window->listModel().symptomRows());
        std::vector<int> result;
        for (int e = 1; e <= guard->count(); ++e) {
            result.push_back(guard->entry(e).kind);
        }
        return result;
    }
    // Gives a row a target in both places, as no command is run that would do it. The 200 in the
    // first scene byte is a marker that lets tests see whether the scene data is copied or cleared
    // along with the name.
    void setTarget(int row, const std::string& name) {
        {
            // The guard lives in its own block, so the table is released before the model is
            // called.
            auto guard = window->table().lock();
            guard->row(row).targetName = name;
            guard->row(row).scene[0] = 200;
        }
        window->listModel().setTarget(row, QString::fromStdString(name));
    }
};

// The number in a caption is the order of adding, not the row. The fourth symptom gets number 3
// although it lands in row 2, above the one numbered 2. The last caption is the empty row's.
TEST_F(SymptomListTest, AddNumbersFromZeroAndInsertsAtTheSelectionMark) {
    add(kBassLevelOutput);
    EXPECT_EQ(captions(), (std::vector<std::string>{"0. Bass Level Output", ""}));
    add(kBeatDetectionI);
    add(kMidLevelOutput);
    // Row 2 selected: the new symptom goes in at row 2 and the old row 2 keeps its number.
    add(kHighLevelOutput, 2);
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"0. Bass Level Output", "1. Beat Detection I",
                                        "3. High Level Output", "2. Mid Level Output", ""}));
    EXPECT_EQ(kinds(), (std::vector<int>{kBassLevelOutput, kBeatDetectionI, kHighLevelOutput,
                                         kMidLevelOutput}));
}

TEST_F(SymptomListTest, AddIsIgnoredWithoutAKindAndOnAFullTable) {
    // Index -1 leaves the combo box without a current kind, so onAdd() has nothing to add.
    window->kindList().setCurrentIndex(-1);
    window->onAdd();
    EXPECT_EQ(window->listModel().symptomRows(), 0);
    // Runs one pass more than the table holds; the last add must change neither the model nor the
    // table.
    for (int i = 0; i < kMaxSymptoms + 1; ++i) {
        add(kBassLevelOutput);
    }
    EXPECT_EQ(window->listModel().symptomRows(), kMaxSymptoms);
    EXPECT_EQ(kinds().size(), static_cast<std::size_t>(kMaxSymptoms));
    EXPECT_TRUE(messages.shown.empty()) << "a full table says nothing";
}

// Of the rows 0 to 4, the selection takes 1 and 3, so kinds 0, 2 and 4 stay with the numbers they
// had: removal leaves gaps and does not renumber. The empty row in the selection is passed over.
TEST_F(SymptomListTest, RemoveTakesEverySelectedRowAndStopsAtTheEmptyRow) {
    for (int kind : {0, 1, 2, 3, 4}) {
        add(kind);
    }
    window->selectRows({1, 3, 5});  // 5 is the empty row
    window->onRemove();
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"0. Beat Detection I", "2. Beat Detection III (rock)",
                                        "4. Mid Level Output", ""}));
    EXPECT_EQ(kinds(), (std::vector<int>{0, 2, 4}));

    window->listView().selectionModel()->clear();
    window->onRemove();
    EXPECT_EQ(window->listModel().symptomRows(), 3) << "no selection removes nothing";
}

// Five symptoms hold the numbers 0 to 4, so the copy of row 4 becomes row 5 with number 5. The
// seventh caption is the empty row.
TEST_F(SymptomListTest, CopyGoesBelowWithTheNextNumberAndTheSameTarget) {
    for (int kind : {0, 1, 2, 3, 4}) {
        add(kind);
    }
    setTarget(4, "red.sc");
    window->selectRows({4});
    window->onCopy();
    const auto rows = captions();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[4], "4. Mid Level Output");
    EXPECT_EQ(rows[5], "5. Mid Level Output");
    EXPECT_EQ(window->listModel().target(5), "red.sc");
    auto guard = window->table().lock();
    EXPECT_EQ(guard->row(5).targetName, "red.sc");
    // The marker byte shows that the scene data was copied too, not just the target's name.
    EXPECT_EQ(guard->row(5).scene[0], 200);
}

TEST_F(SymptomListTest, MoveUpAndDownSwapRowsAndDoNothingAtTheEnds) {
    for (int kind : {0, 1, 2}) {
        add(kind);
    }
    setTarget(1, "blue.sc");
    // A case names the selected row, the command to call on it and the captions expected
    // afterwards.
    struct Case {
        int row;
        void (MainWindow::*command)();
        std::vector<std::string> expected;
    };
    // The cases run in order on one window, each starting from the list the case before it left.
    // The first two hit the ends and change nothing, the third swaps rows 0 and 1, and the fourth
    // swaps them back. Moving or dropping a case changes what the later ones must expect.
    const std::vector<Case> cases = {
        {0,
         &MainWindow::onMoveUp,
         {"0. Beat Detection I", "1. Beat Detection II (disco)", "2. Beat Detection III (rock)",
          ""}},
        {2,
         &MainWindow::onMoveDown,
         {"0. Beat Detection I", "1. Beat Detection II (disco)", "2. Beat Detection III (rock)",
          ""}},
        {1,
         &MainWindow::onMoveUp,
         {"1. Beat Detection II (disco)", "0. Beat Detection I", "2. Beat Detection III (rock)",
          ""}},
        {0,
         &MainWindow::onMoveDown,
         {"0. Beat Detection I", "1. Beat Detection II (disco)", "2. Beat Detection III (rock)",
          ""}},
        {3,
         &MainWindow::onMoveUp,  // the empty row
         {"0. Beat Detection I", "1. Beat Detection II (disco)", "2. Beat Detection III (rock)",
          ""}},
    };
    for (const Case& c : cases) {
        window->selectRows({c.row});
        (window.get()->*c.command)();
        EXPECT_EQ(captions(), c.expected) << "row " << c.row;
    }
    EXPECT_EQ(kinds(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(window->listModel().target(1), "blue.sc") << "the target moves with its symptom";
    auto guard = window->table().lock();
    EXPECT_EQ(guard->row(1).targetName, "blue.sc");
}

TEST_F(SymptomListTest, ResetAndRemoveAllAskFirst) {
    for (int kind : {0, 3}) {
        add(kind);
    }
    setTarget(0, "red.sc");
    {
        auto guard = window->table().lock();
        // Changes a setting as well as a target, so the reset is checked on both kinds of data.
        guard->row(1).params[kSetting1] = 7;
    }

    // The answer is queued before the command, which asks its question while it runs. After No
    // everything must stand as it was.
    messages.answers = {MessageAnswer::No};
    window->onReset();
    EXPECT_EQ(window->listModel().target(0), "red.sc");
    messages.answers = {MessageAnswer::Yes};
    window->onReset();
    EXPECT_EQ(messages.shown.back().text, "Do you want clear all symptoms settings?");
    EXPECT_EQ(messages.shown.back().title, "Confirmation");
    EXPECT_EQ(window->listModel().target(0), "");
    {
        auto guard = window->table().lock();
        // Reset keeps the symptoms themselves: row 0 loses its target and row 1 gets the setting
        // its kind has in the catalogue.
        EXPECT_EQ(guard->row(0).targetName, "");
        EXPECT_EQ(guard->row(1).params[kSetting1],
                  kSymptomCatalogue[kBassLevelOutput].defaultSetting1);
    }

    messages.answers = {MessageAnswer::No};
    window->onRemoveAll();
    EXPECT_EQ(messages.shown.back().text, "Do you want remove all symptoms?");
    EXPECT_EQ(window->listModel().symptomRows(), 2);
    messages.answers = {MessageAnswer::Yes};
    window->onRemoveAll();
    // Only the empty row is left in the model, and the table must have no entries either.
    EXPECT_EQ(captions(), (std::vector<std::string>{""}));
    EXPECT_EQ(kinds(), std::vector<int>{});
    add(kMidLevelOutput);
    EXPECT_EQ(captions()[0], "0. Mid Level Output") << "numbering starts again";
}

TEST_F(SymptomListTest, SceneResetClearsTheTargetsOfTheSelectedRows) {
    for (int kind : {0, 1, 2}) {
        add(kind);
    }
    setTarget(0, "a.sc");
    setTarget(2, "b.sc");
    // Row 3 is the empty row after three symptoms, and selecting it must do no harm. Row 2 is not
    // selected and keeps its target.
    window->selectRows({0, 3});
    window->onSceneReset();
    EXPECT_EQ(window->listModel().target(0), "");
    EXPECT_EQ(window->listModel().target(2), "b.sc");
    auto guard = window->table().lock();
    EXPECT_EQ(guard->row(0).targetName, "");
    EXPECT_EQ(guard->row(0).scene[0], 0);
    EXPECT_EQ(guard->row(2).targetName, "b.sc");
}

TEST_F(SymptomListTest, SetupOnTheEmptyRowOrWithoutSelectionExplainsItself) {
    add(0);
    // -1 stands for no selection at all; 1 is the empty row below the single symptom.
    for (int row : {-1, 1}) {
        // Cleared in each pass, so the count of one below belongs to this case alone.
        messages.shown.clear();
        if (row < 0) {
            window->listView().selectionModel()->clear();
        } else {
            window->selectRows({row});
        }
        window->onSetup();
        ASSERT_EQ(messages.shown.size(), 1u) << row;
        EXPECT_EQ(messages.shown[0].text, "You must select symtpom from Active Music Symptoms.");
        EXPECT_EQ(messages.shown[0].title, "Setup");
    }
}

// Each caption names what the next press will do, so it reads "Stop" while the program runs and
// "DMX ON" during a blackout. The capital "RUN" is there only before the first start; after a
// pause the button reads "Run".
TEST_F(SymptomListTest, ProgramButtonsToggleTheirCaptionsAndTheEngineState) {
    EngineState& state = window->engineState();
    EXPECT_EQ(window->runButton().text(), "RUN");
    window->onRun();
    EXPECT_EQ(window->runButton().text(), "Stop");
    EXPECT_TRUE(window->watchdogRunning());
    // The second press pauses and the third resumes. The watchdog has to follow both, or it would
    // be watching a cycle that is meant to stand still.
    window->onRun();
    EXPECT_EQ(window->runButton().text(), "Run");
    EXPECT_TRUE(state.paused.load());
    EXPECT_FALSE(window->watchdogRunning()) << "a paused cycle has no watchdog";
    window->onRun();
    EXPECT_EQ(window->runButton().text(), "Stop");
    EXPECT_FALSE(state.paused.load());
    EXPECT_TRUE(window->watchdogRunning());

    EXPECT_EQ(window->fixedDmxButton().text(), "Fixed DMX");
    window->onFixedDmx();
    EXPECT_EQ(window->fixedDmxButton().text(), "Run DMX");
    EXPECT_EQ(state.holdState.load(), kHoldCapture);
    window->onFixedDmx();
    EXPECT_EQ(window->fixedDmxButton().text(), "Fixed DMX");
    EXPECT_EQ(state.holdState.load(), kHoldOff);

    EXPECT_EQ(window->blackoutButton().text(), "Blackout");
    EXPECT_EQ(window->blackoutButton().toolTip(), "Set DMX output to OFF");
    window->onBlackout();
    EXPECT_EQ(window->blackoutButton().text(), "DMX ON");
    EXPECT_EQ(state.blackoutState.load(), kBlackoutOn);
    window->onBlackout();
    EXPECT_EQ(window->blackoutButton().text(), "Blackout");
    EXPECT_EQ(state.blackoutState.load(), kBlackoutOff);
}

TEST_F(SymptomListTest, KeypadStarTogglesTheHoldThroughTheRequestMessage) {
    // The caption is checked without processing events, so the message must be handled before
    // send() returns. The same message sent twice switches the hold on and off again.
    window->bus().send(Message{Request{RequestSelector::Keypad, 0x6A}});
    EXPECT_EQ(window->fixedDmxButton().text(), "Run DMX");
    window->bus().send(Message{Request{RequestSelector::Keypad, 0x6A}});
    EXPECT_EQ(window->fixedDmxButton().text(), "Fixed DMX");
}

TEST_F(SymptomListTest, RowButtonsAndTheMasterRowReachTheCycle) {
    for (int kind : {0, 1, 2}) {
        add(kind);
    }
    SymptomListModel& model = window->listModel();
    SymptomRowStates& states = window->rowStates();
    // Left forces a row on and right mutes it. Row 1 is left alone, so the three rows start in
    // three different states and the later checks can tell them apart.
    model.clickButton(0, SymptomListModel::Click::Left);
    model.clickButton(2, SymptomListModel::Click::Right);
    EXPECT_EQ(states.get(0), RowState::ForcedOn);
    EXPECT_EQ(states.get(1), RowState::None);
    EXPECT_EQ(states.get(2), RowState::Muted);
    EXPECT_TRUE(states.rowControls());

    // Muting the master row mutes every row; releasing it brings the rows' own states back.
    model.clickButton(3, SymptomListModel::Click::Right);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(states.get(r), RowState::Muted) << r;
        EXPECT_EQ(model.buttonState(r).caption(), "O");
    }
    // A left click on the muted master goes straight to forced on, without a released state in
    // between. The next left click releases it.
    model.clickButton(3, SymptomListModel::Click::Left);  // master forced on
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(states.get(r), RowState::ForcedOn) << r;
    }
    model.clickButton(3, SymptomListModel::Click::Left);  // master released
    EXPECT_EQ(states.get(0), RowState::ForcedOn);
    EXPECT_EQ(states.get(1), RowState::None);
    EXPECT_EQ(states.get(2), RowState::Muted);

    // A removed row takes its state with it.
    window->selectRows({0});
    window->onRemove();
    // The states move up with their rows: old row 1 (none) is now row 0 and old row 2 (muted) is
    // now row 1. Row 2 is past the last symptom and must not keep the old mute.
    EXPECT_EQ(states.get(0), RowState::None);
    EXPECT_EQ(states.get(1), RowState::Muted);
    EXPECT_EQ(states.get(2), RowState::None);
}

TEST_F(SymptomListTest, ClicksOnARowButtonInTheListChangeThatRowsState) {
    for (int kind : {0, 1}) {
        add(kind);
    }
    window->show();
    // The window must be shown and laid out first, because the click positions come from the
    // cells' real rectangles.
    QApplication::processEvents();
    QTableView& view = window->listView();
    auto clickAt = [&](int row, Qt::MouseButton button) {
        // visualRect() answers in viewport coordinates, and the viewport is also the widget that
        // receives a view's mouse events. Five pixels from the left edge of column 0 lies on the
        // row's button.
        const QRect cell = view.visualRect(window->listModel().index(row, 0));
        const QPointF at(cell.left() + 5, cell.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at),
                            button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &release);
    };
    clickAt(1, Qt::LeftButton);
    EXPECT_EQ(window->rowStates().get(1), RowState::ForcedOn);
    EXPECT_EQ(window->rowStates().get(0), RowState::None);
    // A right click on a row that is forced on mutes it at once.
    clickAt(1, Qt::RightButton);
    EXPECT_EQ(window->rowStates().get(1), RowState::Muted);
    EXPECT_EQ(window->listModel().buttonState(1).caption(), "O");
}

TEST_F(SymptomListTest, CycleDoneMovesTheLevelBarsOfTheRows) {
    for (int kind : {0, 1}) {
        add(kind);
    }
    CycleReport report;
    report.cycleNumber = 1;
    report.slotDisplay[0] = 17;
    report.slotDisplay[1] = 255;
    // The report is published before CycleDone is sent: the message carries no levels, so the
    // window takes them from the publication. Slot i belongs to row i, and the values arrive
    // unscaled.
    window->engineState().publication.publish(report);
    window->bus().send(Message{CycleDone{}});
    EXPECT_EQ(window->listModel().level(0), 17);
    EXPECT_EQ(window->listModel().level(1), 255);
}

// The bars are painted over the output column by a widget of their own: each row must show its
// own level and its selection wherever the list is scrolled to, and the column stays the list's
// for the mouse.
TEST_F(SymptomListTest, EveryRowShowsItsLevelBarAndSelectionWhereverTheListScrolls) {
    // Enough rows that the list has to scroll; the kinds repeat when r passes the last one.
    constexpr int kRows = 30;
    for (int r = 0; r < kRows; ++r) {
        add(r % kSymptomKinds);
    }
    auto* view = window->findChild<QTableView*>(QStringLiteral("symptomList"));
    ASSERT_NE(view, nullptr);
    window->resize(window->width() + 200, window->height());
    window->show();
    CycleReport report;
    report.cycleNumber = 1;
    for (int r = 0; r < kRows; ++r) {
        // Rows 0, 3, 6 and so on get a full bar and the others an empty one, so a bar painted in a
        // neighbouring row shows up as a wrong colour.
        report.slotDisplay[static_cast<std::size_t>(r)] = r % 3 == 0 ? 255 : 0;
    }
    window->engineState().publication.publish(report);
    window->bus().send(Message{CycleDone{}});
    // One selected row near each end of the list. Neither is a multiple of 3, so both have empty
    // bars.
    window->selectRows({4, 25});
    QApplication::processEvents();

    const QColor base = view->viewport()->palette().color(QPalette::Base);
    const QColor highlight = view->palette().color(QPalette::Normal, QPalette::Highlight);
    auto checkVisibleRows = [&](const char* where) {
        SCOPED_TRACE(where);
        // What the screen shows (the window's backing store), not a fresh rendering.
        const QPoint listAt = view->mapTo(window.get(), QPoint(0, 0));
        const QImage shot =
            window->screen()
                ->grabWindow(window->winId(), listAt.x(), listAt.y(), view->width(), view->height())
                .toImage();
        int checked = 0;
        for (int r = 0; r < kRows; ++r) {
            const QRect cell = view->visualRect(window->listModel().index(r, 3));
            // Rows cut off by the viewport's edge are skipped, since their sample points might not
            // be on the screen.
            if (!view->viewport()->rect().contains(cell)) {
                continue;
            }
            // The picture covers the whole view with its header, so the cell's corner is converted
            // from viewport to view coordinates.
            const QPoint origin = view->viewport()->mapTo(view, cell.topLeft());
            SCOPED_TRACE(r);
            // Three quarters along the bar: its fill for a full level, white for an empty one.
            const QColor inBar =
                shot.pixelColor(origin + QPoint(cell.width() * 3 / 4, cell.height() / 2));
            // Row 3 has a full bar, so its pixel must not be white; row 4 has an empty one, so it
            // must be.
            EXPECT_EQ(inBar == QColor(Qt::white), r % 3 != 0);
            // The cell's margin around the bar: the row's selection or the list's background.
            const QColor margin = shot.pixelColor(origin + QPoint(cell.width() / 2, 0));
            EXPECT_EQ(margin, r == 4 || r == 25 ? highlight : base);
            ++checked;
        }
        // Without this the check would pass even if every row had been skipped.
        EXPECT_GT(checked, 3);
    };
    checkVisibleRows("at the top");
    view->scrollToBottom();
    QApplication::processEvents();
    checkVisibleRows("scrolled to the bottom");
    // Columns wider than the list scroll sideways; the bars follow their column.
    view->setColumnWidth(1, view->viewport()->width());
    QApplication::processEvents();
    // If there were nothing to scroll, the next check would only repeat the one at the bottom.
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    checkVisibleRows("scrolled sideways");

    // The mouse over a bar reaches the list's cell (where a click selects the row), and for
    // assistive tools the output column is still the list's.
    const QRect cell = view->visualRect(window->listModel().index(kRows - 2, 3));
    // childAt() passes over widgets that are transparent to the mouse, so getting the viewport
    // here means the bars do not catch clicks. Row 28 is used because the list is still scrolled
    // to the bottom.
    EXPECT_EQ(view->childAt(view->viewport()->mapTo(view, cell.center())), view->viewport());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    // The query can return null, so the test stops here before using the pointer.
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    EXPECT_NE(list->tableInterface()->cellAt(kRows - 2, 3), nullptr);
}

}  // namespace
}  // namespace tarvolin::testing
