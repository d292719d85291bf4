// The Reload Project Setting dialog opened by "Setup" on a Time Reloader row and the reload it
// schedules on the cycle, and the Manual BPM window driving BPM III from the Windows menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimeEdit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/windows/manual_bpm_window.h"
#include "engine/processing_tick.h"
#include "persistence/project_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/windows/reload_project_dialog.h"
#include "ui/desktop_runtime.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/support/runtime_fixture.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// Looks under every top-level entry captioned "Windows" and returns the first item whose text
// equals `caption`. The reference belongs to the menu, so callers can trigger the item directly.
QAction& windowsItem(MainWindow& window, const QString& caption) {
    for (QAction* menu : window.menuBar()->actions()) {
        if (ItemText(*menu) != QStringLiteral("Windows"))
            continue;
        for (QAction* item : menu->menu()->actions())
            if (ItemText(*item) == caption)
                return *item;
    }
    // ADD_FAILURE only records the failure and lets the function run on. With no item to return a
    // reference to, the whole test program has to end here.
    ADD_FAILURE() << "no Windows item " << caption.toStdString();
    std::abort();
}

// Time stands still for these tests unless they advance the manual clock, so hours of a show pass
// at once and each cycle falls at a known moment.
class ReloadAndTempoTest : public RuntimeWindowFixture {
protected:
    // The runtime is made here, not taken ready-made, because it has to be built over the scripted
    // sound card and with the clock already at 23:00, the time the first test expects in a new
    // dialog.
    void SetUp() override {
        DesktopFixture::SetUp();
        clock.setStartTime(LocalTime{2026, 12, 18, 5, 23, 0, 0, 0});
        sound = std::make_unique<ScriptedSoundDevices>(std::vector<ScriptedCard>{
            {"System default mixer", std::vector<std::string>{"Line"}, 0, ""}});
        RuntimeDevices devices;
        devices.sound = sound.get();
        runtime = std::make_unique<DesktopRuntime>(clock, folder, "", devices);
        startWindowOver(*runtime);
        // Drops whatever was shown while starting, so that the tests see only the messages they
        // cause themselves.
        messages.shown.clear();
    }

    // A project whose only symptom is a Strobo, to tell it from the one that schedules it.
    std::string writeNextProject() {
        // The table's entries count from 1 while the list's rows count from 0: entry(1) written
        // here is what row(0) returns once the project is open.
        ProjectDocument next;
        next.table.setCount(1);
        next.table.entry(1).kind = kStrobo;
        next.table.symptomCounter = 2;
        const std::string path = file("next.tvl");
        EXPECT_TRUE(SaveProjectDocument(path, next));
        return path;
    }

    // "Setup" on row 0 with `answer` working on the dialog, then OK unless it closed it.
    void setupReloader(const std::function<void(ReloadProjectDialog&)>& answer) {
        // onSetup() works on the selected row, hence the selection first. It blocks while the
        // dialog is open, so `answer` has to run from inside WithModal. A failed ASSERT leaves
        // only this helper, and the calling test goes on.
        window->selectRows({0});
        ASSERT_TRUE(WithModal<ReloadProjectDialog>([&] { window->onSetup(); }, answer));
    }

    // Presses the dialog's "Open" button and answers the file dialog that comes up with `path`. It
    // is called from within an `answer`, so two modal dialogs are open at that moment, one over
    // the other.
    void chooseProject(ReloadProjectDialog& dialog, const std::string& path) {
        auto* open = [&]() -> QPushButton* {
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Open"))
                    return b;
            // No button with that text gives null, which the ASSERT below turns into a failure
            // before the pointer is used.
            return nullptr;
        }();
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(WithModal<QFileDialog>([&] { open->click(); },
                                           std::function<void(QFileDialog&)>([&](QFileDialog& d) {
                                               d.selectFile(QString::fromStdString(path));
                                               // QFileDialog declares accept() protected, while in
                                               // QDialog it is public. The call through the base is
                                               // still virtual and so reaches the file dialog's own
                                               // accept().
                                               static_cast<QDialog&>(d).accept();
                                           })));
    }

    // Returns a copy made under the table's lock, which is released on return. The checks
    // therefore hold no lock while cycles run, and a copy taken earlier stays as it was for
    // comparing.
    SymptomSlot row(int r) {
        auto guard = window->table().lock();
        return guard->row(r);
    }

    // Runs one cycle on the test's own thread with a freshly fetched environment. The clock is not
    // advanced here; callers do that first.
    void tick() {
        CycleEnvironment env = window->liveShow().environment();
        ProcessingTick(window->engineState(), env);
    }

    // Cycles 20 ms apart until the clock has moved by `seconds` (the cycle's own waits on the
    // manual clock count too).
    void runFor(double seconds) {
        // The end is fixed once from the clock's present count, so time added by the cycle's own
        // waits shortens the loop. The last cycle may pass the end slightly. Events are handled
        // after each cycle, so that work queued for the window is done before the next one.
        const std::int64_t end = clock.nanoseconds() + static_cast<std::int64_t>(seconds * 1e9);
        while (clock.nanoseconds() < end) {
            clock.advanceMs(20);
            tick();
            QApplication::processEvents();
        }
    }

    // Owned by the fixture; the runtime's devices hold only a plain pointer to it.
    std::unique_ptr<ScriptedSoundDevices> sound;
};

using LocalSeconds = int;
// Splits seconds since midnight into the clock's fields: 84598 gives 84598 / 3600 = 23 hours, 1409
// % 60 = 29 minutes and 58 seconds. The elapsed count goes back to 0 as well, so that time already
// run is not added to the new start.
void setTimeOfDay(ManualClock& clock, LocalSeconds seconds) {
    clock.setStartTime(
        LocalTime{2026, 12, 18, 5, seconds / 3600, seconds / 60 % 60, seconds % 60, 0});
    clock.setNanoseconds(0);
}

TEST_F(ReloadAndTempoTest, OkStoresTheTimeAndPathAndTheReloadFollowsAtThatTime) {
    add(kTimeReloader);
    const std::string next = writeNextProject();
    setupReloader([&](ReloadProjectDialog& d) {
        // A new reloader opens with the current time of day.
        EXPECT_EQ(d.timeEdit().time(), QTime(23, 0, 0));
        // For a new reloader the drift box is ticked but greyed, so the user cannot change it in
        // this state.
        EXPECT_TRUE(d.driftBox().isChecked());
        EXPECT_FALSE(d.driftBox().isEnabled());
        d.timeEdit().setTime(QTime(23, 30, 0));
        chooseProject(d, next);
        d.accept();
    });
    const SymptomSlot slot = row(0);
    // The time is kept as seconds since midnight: 23 * 3600 + 30 * 60 = 84600.
    EXPECT_EQ(slot.params[kSetting1], 84600.0f);
    EXPECT_EQ(slot.params[kW4], 0.0f);
    EXPECT_EQ(slot.params[kW5], 1.0f);
    EXPECT_EQ(slot.params[kW6], 0.0f);
    EXPECT_EQ(slot.params[kModeFlags], 1.0f);
    EXPECT_EQ(slot.targetName, next);
    EXPECT_EQ(window->listModel().target(0).toStdString(), next);

    // Two seconds before the reload is due. The first run ends at about 23:29:59, the second at
    // about 23:30:00.5, so the project has to change during the second.
    setTimeOfDay(clock, 23 * 3600 + 29 * 60 + 58);
    runFor(1.0);
    EXPECT_EQ(row(0).kind, kTimeReloader) << "reloaded before its time";
    runFor(1.5);
    EXPECT_EQ(row(0).kind, kStrobo) << "the next project was not opened at 23:30";
    for (const ShownMessage& m : messages.shown)
        EXPECT_NE(m.title, "Confirm") << "a time reached later opens without asking";
}

TEST_F(ReloadAndTempoTest, AnIncrementalTimeCountsFromTheOpeningOfTheProject) {
    writeNextProject();
    ProjectDocument scheduling;
    scheduling.table.setCount(1);
    scheduling.table.entry(1).kind = kTimeReloader;
    // The reloader is saved in a project of its own, because the count starts when a project is
    // opened and this test has to fix that moment.
    scheduling.table.entry(1).params[kSetting1] = kNewReloaderTime;
    scheduling.table.symptomCounter = 2;
    ASSERT_TRUE(SaveProjectDocument(file("evening.tvl"), scheduling));
    // Has to come before the opening below, which takes 22:00 as the moment to count from.
    setTimeOfDay(clock, 22 * 3600);
    // The opening time of the project is what an incremental time counts from.
    messages.answers.push_back(MessageAnswer::No);
    dialogs.nextOpen = file("evening.tvl");
    window->onOpenProject();
    ASSERT_EQ(row(0).kind, kTimeReloader);

    setupReloader([&](ReloadProjectDialog& d) {
        // Ticking the box turns the time into a duration starting at 0:00:00, and unticking it
        // brings back the time of day, 22:00. The third click leaves it ticked for the OK.
        d.incrementalBox().click();
        EXPECT_EQ(d.timeEdit().time(), QTime(0, 0, 0));
        d.incrementalBox().click();
        EXPECT_EQ(d.timeEdit().time(), QTime(22, 0, 0));
        d.incrementalBox().click();
        d.timeEdit().setTime(QTime(0, 10, 0));
        chooseProject(d, file("next.tvl"));
        d.accept();
    });
    EXPECT_EQ(row(0).params[kW6], 1.0f);
    // Ten minutes as a duration, 10 * 60 = 600, held in the same field that takes seconds since
    // midnight when kW6 is 0.
    EXPECT_EQ(row(0).params[kSetting1], 600.0f);

    // Nine minutes one at a time, so that a failure tells the minute. The 59 s after them end near
    // 9:59 and the last 2 s near 10:01; the second left on either side also takes up the small
    // overrun of each run.
    for (int minute = 0; minute < 9; ++minute) {
        runFor(60);
        ASSERT_EQ(row(0).kind, kTimeReloader) << "reloaded after " << minute + 1 << " minutes";
    }
    runFor(59);
    EXPECT_EQ(row(0).kind, kTimeReloader) << "reloaded before ten minutes had passed";
    runFor(2);
    EXPECT_EQ(row(0).kind, kStrobo);
}

TEST_F(ReloadAndTempoTest, CancelLeavesEveryField) {
    add(kTimeReloader);
    {
        auto guard = window->table().lock();
        // 3600 + 120 + 3 = 3723 seconds, which the dialog has to show as 1:02:03. Three different
        // digits would reveal swapped fields.
        guard->row(0).params[kSetting1] = 3600.0f + 120.0f + 3.0f;
        guard->row(0).params[kW4] = 1.0f;
        guard->row(0).targetName = "/shows/late.tvl";
    }
    const SymptomSlot before = row(0);
    setupReloader([&](ReloadProjectDialog& d) {
        EXPECT_EQ(d.timeEdit().time(), QTime(1, 2, 3));
        d.timeEdit().setTime(QTime(4, 0, 0));
        // Changes the mode as well as the time, so that Cancel has more than one edit to throw
        // away.
        d.incrementalBox().click();
        d.reject();
    });
    const SymptomSlot after = row(0);
    EXPECT_EQ(after.params, before.params);
    EXPECT_EQ(after.targetName, before.targetName);
}

TEST_F(ReloadAndTempoTest, ManualBpmAsksForABpmIIISymptomFirstAndIsCreatedOnce) {
    QAction& item = windowsItem(*window, QStringLiteral("Manual BPM"));
    EXPECT_EQ(item.data().toInt(), 32861);
    item.trigger();
    ASSERT_EQ(messages.texts(),
              std::vector<std::string>{"Please at first insert attribute BPM III into project."});
    ManualBpmWindow* first = window->manualBpmWindow();
    // The message does not keep the window away: it is created and shown on the first use even
    // without a BPM III symptom.
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());

    add(kBpmIII);
    messages.shown.clear();
    // Hidden, not destroyed, so the second trigger has to bring back the same object, which the
    // pointer comparison confirms.
    first->hide();
    item.trigger();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(window->manualBpmWindow(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(ReloadAndTempoTest, TappedAndTypedTempoDrivesBpmIIIWhileUseManualIsChecked) {
    add(kBpmIII);
    windowsItem(*window, QStringLiteral("Manual BPM")).trigger();
    ManualBpmWindow& w = *window->manualBpmWindow();
    EXPECT_EQ(w.bpmEdit().text(), QStringLiteral("130.4"));

    w.bpmEdit().setText(QStringLiteral("0"));
    // A typed 0 gives no beat period of its own; the period is that of 130 BPM, 60000 / 130 or
    // about 461.5 ms.
    EXPECT_DOUBLE_EQ(window->liveShow().shared().tempo.manual.beatPeriodMs(), 60000.0 / 130.0);
    w.bpmEdit().setText(QStringLiteral("119.9"));
    // One click adds a tenth: 119.9 becomes 120.0.
    w.plusButton().click();
    EXPECT_EQ(w.bpmEdit().text(), QStringLiteral("120.0"));

    // Taps 500 ms apart: the ring of four fills, then the tempo is theirs.
    for (int i = 0; i < 4; ++i) {
        clock.advanceMs(500);
        w.tapButton().click();
    }
    // Taps 500 ms apart mean 60000 / 500 = 120 BPM, the same text the edit already held.
    EXPECT_EQ(w.bpmEdit().text(), QStringLiteral("120.0"));

    w.useManualBox().setChecked(true);
    clock.setAdvanceOnSleep(false);  // cycles exactly 20 ms apart
    std::vector<int> beatStarts;
    // The moment of the last tap; beat starts are noted in milliseconds from here.
    const std::uint32_t tapped = clock.tickMs();
    std::uint8_t previous = 0;
    // 150 cycles of 20 ms cover 3000 ms, room for about six beats of 500 ms.
    for (int cycle = 0; cycle < 150; ++cycle) {
        clock.advanceMs(20);
        tick();
        const std::uint8_t beat = window->liveShow().shared().tempo.bpm3.bpm3Beat;
        // The beat value can stay above zero for several cycles, so only the step from zero to
        // non-zero counts as a start.
        if (beat && !previous)
            beatStarts.push_back(static_cast<int>(clock.tickMs() - tapped));
        previous = beat;
    }
    // Every 500 ms after the last tap, seen by the first cycle in each beat.
    ASSERT_GE(beatStarts.size(), 5u);
    // A start is seen only at a cycle, so a single gap may be off by one cycle of 20 ms.
    for (std::size_t i = 1; i < beatStarts.size(); ++i)
        EXPECT_NEAR(beatStarts[i] - beatStarts[i - 1], 500, 20);
    // The mean over the whole span is held to 5 ms. Gaps of 515 ms each would pass the check above
    // but fail here, so a steady drift is found.
    EXPECT_NEAR(static_cast<double>(beatStarts.back() - beatStarts.front()) /
                    static_cast<double>(beatStarts.size() - 1),
                500.0, 5.0);
    EXPECT_EQ(window->liveShow().shared().tempo.bpm3.quality, 255.0f);

    // A typed tempo no detection can give (3000 / lag is never 97 at 20 ms), right after taps
    // that left the edit's text as it was.
    w.bpmEdit().setText(QStringLiteral("97"));
    EXPECT_DOUBLE_EQ(window->liveShow().shared().tempo.manual.manualBpm(), 97.0);
    // The tracker takes up the typed tempo in a cycle, so one has to run before its value is read.
    clock.advanceMs(20);
    tick();
    EXPECT_EQ(window->liveShow().shared().tempo.bpm3.tempoBpm, 97);
    w.useManualBox().setChecked(false);
    clock.advanceMs(20);
    tick();
    const TempoTracker& detected = window->liveShow().shared().tempo.bpm3;
    // The lag counts cycles of 20 ms: a lag of 25 is a period of 500 ms and gives 60000 / 500 =
    // 120. A manual 97 left behind could not satisfy this.
    EXPECT_EQ(detected.tempoBpm, 60000 / (detected.bestLag * 20)) << "the detection did not return";
}

}  // namespace
}  // namespace tarvolin::testing
