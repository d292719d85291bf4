// The main window's handling of engine messages: the USB and cycle error boxes with and without
// auto-restart, the reconnect closing them, the watchdog, the no-signal box, the reload of saved
// scenes and the timed project switch asked for by the cycle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <atomic>
#include <thread>

#include "audio/windows/audio_settings_dialog.h"
#include "dmx/interface_menus.h"
#include "persistence/reloader_fields.h"
#include "scenes/scene_files.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/message_box.h"
#include "ui/qt_message_bus.h"
#include "ui/support/desktop_fixture.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// Each test starts with a window whose statistics log is running and with no recorded message
// boxes. Failures go in through the window's message bus, and the results are read back from three
// places: the box the window holds, the restart counter of the desktop fixture, and the text in
// statistic.txt.
class EngineMessagesTest : public DesktopFixture {
protected:
    // The list of shown messages is cleared last, so the tests that compare its size count only
    // what they cause themselves and nothing from the start of the window.
    void SetUp() override {
        DesktopFixture::SetUp();
        startWindow();
        window->liveShow().log().setInterval(10);  // the log writes only while statistics run
        messages.shown.clear();
    }
    // A posted message is handled by the event loop, not inside the call. The first pass delivers
    // it and the second gives a turn to whatever that handling queues, so callers can check the
    // box straight after this returns.
    void post(FailureKind kind, int detail = 0) {
        window->bus().post(Message{FailureReport{kind, detail}});
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Counts occurrences, not lines: the search goes on one character after each hit, so a text
    // found twice in one line counts twice.
    int logLinesContaining(const std::string& text) const {
        const std::string log = readFile("statistic.txt");
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    }
};

TEST_F(EngineMessagesTest, UsbErrorWithoutAutoRestartOnlyInformsAndShowsOneBox) {
    // Two identical reports arrive while the first box is still open. They must share one box, yet
    // each must leave its own line in the log, hence the expected count of 2 below.
    post(FailureKind::UsbWriteError, 4);
    post(FailureKind::UsbWriteError, 4);
    MessageBox* box = window->errorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(),
              "USB communication error.\n Please reconect USB or restart system.\n");
    EXPECT_TRUE(box->button1()->isHidden()) << "no OK without auto-restart";
    EXPECT_FALSE(box->countdownRunning());
    // The logged text carries both parts of the report: 1 for the kind of failure and 4 for the
    // detail given to post().
    EXPECT_EQ(logLinesContaining("Message (1-usb, 3-thread, 2-close, 4-input, 5-cable "
                                 "reconnect): 1, Specifikace: 4"),
              2);
    // The click is followed by an event pass before the window is asked again, so closing work
    // that is queued has run. Without auto-restart, dismissing the box must not restart anything.
    box->button2()->click();
    QApplication::processEvents();
    EXPECT_EQ(window->errorBox(), nullptr);
    EXPECT_EQ(restarter.restarts, 0);
}

// The cycle posts the USB output's failing status; the window writes the log's line for it.
TEST_F(EngineMessagesTest, AUsbWriteStatusIsLoggedByTheWindow) {
    window->bus().post(Message{UsbWriteStatus{-555}});
    QApplication::processEvents();
    EXPECT_EQ(logLinesContaining("Chyba USB interface:-555\n"), 1);
    EXPECT_EQ(window->errorBox(), nullptr) << "the log's line only";
}

TEST_F(EngineMessagesTest, UsbErrorWithAutoRestartCountsDownAndRestartsOnce) {
    // The setting is changed on the running window, before the failure arrives, so it has to be in
    // effect for a box opened later without a new start.
    window->config().autoRestart = 1;
    post(FailureKind::UsbWriteError, 4);
    MessageBox* box = window->errorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->button1()->isHidden());
    EXPECT_EQ(box->windowTitle(), "Auto restart in 10 seconds");
    // The ticks are called directly instead of waiting for a timer. By the sixth one the restart
    // must have been asked for, and the count of exactly 1 shows that no tick asks for it twice.
    for (int tick = 0; tick < 6; ++tick) {
        box->countdownTick();
    }
    QApplication::processEvents();
    EXPECT_EQ(restarter.restarts, 1);
    EXPECT_EQ(logLinesContaining("Restart PC! - USB error"), 1);
}

TEST_F(EngineMessagesTest, ReconnectClosesTheUsbBoxAndNothingRestarts) {
    window->config().autoRestart = 1;
    post(FailureKind::UsbWriteError, 4);
    ASSERT_NE(window->errorBox(), nullptr);
    // The countdown belongs to the box, so the reconnect has to close it before it runs out.
    // Otherwise the computer would restart although the connection is back.
    post(FailureKind::UsbReconnected);
    QApplication::processEvents();
    EXPECT_EQ(window->errorBox(), nullptr);
    EXPECT_EQ(restarter.restarts, 0);
    post(FailureKind::UsbReconnected);  // a reconnect without a box does nothing
    EXPECT_EQ(restarter.restarts, 0);
}

TEST_F(EngineMessagesTest, WatchdogReportsAStoppedCycleAndStartsAgainAfterCancel) {
    window->onRun();
    EngineState& state = window->engineState();

    // A cycle that runs, even a paused one, sets the flag: the watchdog stays quiet.
    state.aliveFlag = true;
    // The tick uses the flag up: it finds it set here and stays quiet, and the next tick, with no
    // cycle in between to set it again, reports a stopped cycle.
    window->watchdogTick();
    QApplication::processEvents();
    EXPECT_EQ(window->errorBox(), nullptr);
    EXPECT_TRUE(window->watchdogRunning());

    // No cycle for a whole period.
    window->watchdogTick();
    // Checked before any event is processed: the tick itself stops the watchdog, so it cannot
    // report the same standstill again while the operator is still looking at the box.
    EXPECT_FALSE(window->watchdogRunning());
    QApplication::processEvents();
    QApplication::processEvents();
    MessageBox* box = window->errorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(),
              "Main Thread Run Error.\n Please try reconect USB or restart system.\n");
    // Dismissing the box is what starts the watchdog again, so a cycle that stays stopped can be
    // reported anew.
    box->button2()->click();
    QApplication::processEvents();
    EXPECT_TRUE(window->watchdogRunning());
    EXPECT_EQ(restarter.restarts, 0);
}

TEST_F(EngineMessagesTest, CycleErrorWithAutoRestartLogsTheThreadError) {
    window->config().autoRestart = 1;
    post(FailureKind::CycleStopped);
    ASSERT_NE(window->errorBox(), nullptr);
    // The first button restarts at once, with no countdown tick needed. The log names the cause,
    // so a stopped cycle gives "thread error" where a USB failure gives "USB error".
    window->errorBox()->button1()->click();
    QApplication::processEvents();
    EXPECT_EQ(restarter.restarts, 1);
    EXPECT_EQ(logLinesContaining("Restart PC! - thread error"), 1);
    EXPECT_FALSE(window->watchdogRunning());
}

TEST_F(EngineMessagesTest, NoSignalBoxSelectsTheMainInputOnlyWhenCancelled) {
    // A reference and not a copy, so each check below reads the counter as it stands at that
    // moment.
    const int& mainInputSelected = devices.mainInputReturns;
    // As with the USB box, a repeated report must not open a second box. This one is held apart
    // from the error box and is fetched with inputBox().
    post(FailureKind::ReserveInput, 1);
    post(FailureKind::ReserveInput, 1);
    MessageBox* box = window->inputBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textLabel()->text(),
              "No signal input. Now is used alternative input (mic).\nPlease check input cable!");
    box->button2()->click();  // Cancel
    QApplication::processEvents();
    EXPECT_EQ(mainInputSelected, 1);

    // After a cancel the next report opens a box again. This second box is closed by the returning
    // signal, and the counter must then stay at the 1 left by the cancel.
    post(FailureKind::ReserveInput, 1);
    ASSERT_NE(window->inputBox(), nullptr);
    post(FailureKind::MainInputBack, 1);  // the main input has a signal again
    QApplication::processEvents();
    EXPECT_EQ(window->inputBox(), nullptr);
    EXPECT_EQ(mainInputSelected, 1) << "closed by the signal, not by the user";
}

TEST_F(EngineMessagesTest, SavedSceneReloadsEveryEntryUsingItAfterOneQuestion) {
    const std::string path = file("red.sc");
    SceneData saved{};
    saved[0] = 255;
    saved[511] = 7;
    ASSERT_TRUE(SaveScene(path, saved));
    for (int kind : {0, 1, 2}) {
        add(kind);
    }
    {
        // The guard lives only in this block, so the table is not held locked while the window
        // handles the message sent below.
        auto guard = window->table().lock();
        guard->row(0).targetName = path;
        guard->row(2).targetName = path;
    }
    struct Case {
        MessageAnswer answer;
        std::uint8_t expected;
    };
    // The order matters: No comes first, while the scenes are still all zero, so an unwanted
    // reload would show as 255. After Yes the same check could no longer tell.
    for (const Case& c : {Case{MessageAnswer::No, 0}, Case{MessageAnswer::Yes, 255}}) {
        messages.shown.clear();
        messages.answers = {c.answer};
        // A send, unlike a post, returns after the window has handled the message, so the results
        // are checked without an event pass.
        window->bus().send(Message{SavedFile{SavedFileKind::Scene, path}});
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text,
                  "Scene/Chase '" + path + "' is used in project. Update all symptoms?");
        EXPECT_EQ(messages.shown[0].title, "Auto update symptoms");
        // Declared inside the loop body, so the lock is released before the next round sends its
        // message.
        auto guard = window->table().lock();
        EXPECT_EQ(guard->row(0).scene[0], c.expected);
        EXPECT_EQ(guard->row(2).scene[0], c.expected);
        EXPECT_EQ(guard->row(1).scene[0], 0) << "an entry with another target stays";
    }

    // A chase file that cannot be read: one message per entry, and the others go on.
    const std::string gone = file("gone.ch");
    {
        auto guard = window->table().lock();
        guard->row(0).targetName = gone;
        guard->row(2).targetName = gone;
    }
    messages.shown.clear();
    messages.answers = {MessageAnswer::Yes};
    window->bus().send(Message{SavedFile{SavedFileKind::Chase, gone}});
    // One question plus one failure for each of rows 0 and 2, which name the missing file. The
    // failure on row 0 must not stop the attempt on row 2.
    EXPECT_EQ(messages.shown.size(), 1u + 2u);
    EXPECT_EQ(messages.shown.back().text, "Chase not found: " + gone);
    EXPECT_EQ(messages.shown.back().title, "Chase reload");
}

TEST_F(EngineMessagesTest, ATimedProjectSwitchIsReadByTheWindowWhileTheCycleGoesOn) {
    add(kStrobo);
    add(kSubmaster);
    dialogs.nextSave = file("next.tvl");
    // The project to switch to is made here: two entries are saved, the table is emptied, and a
    // single reloader entry pointing at that file is added. One row therefore means the old
    // project and two rows the new one.
    ASSERT_EQ(window->onSaveProjectAs(), MainWindow::SaveResult::Saved);
    messages.answers = {MessageAnswer::Yes};
    window->onRemoveAll();
    add(kTimeReloader);
    {
        // As its setting window confirms it: due as soon as the project has been open 0 s.
        auto guard = window->table().lock();
        ReloaderSettings settings;
        settings.incremental = true;
        settings.projectPath = file("next.tvl");
        ApplyReloaderSettings(guard->row(0), settings);
    }
    messages.shown.clear();
    messages.answers = {MessageAnswer::Yes};
    CycleEnvironment env = window->liveShow().environment();
    // The cycle is run by hand on the test's own thread, so the test decides exactly what happens
    // between two cycles and when the window gets its turn.
    const auto cycle = [&] {
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), env);
    };
    // Counts the rows in the cycle's own data, which follow the window's table only when a cycle
    // starts.
    const auto cycleRows = [&] { return window->table().cycleData().count(); };

    cycle();  // the question is posted; the cycle does not wait for the answer
    ASSERT_EQ(cycleRows(), 1);
    QApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Confirm");
    cycle();  // answered Yes: the switch is handed to the window
    EXPECT_EQ(cycleRows(), 1);
    // An input change before the window gets to it leaves the pending switch alone.
    window->interfaceMenus()->Command(InterfaceMenus::kInNone);
    QApplication::processEvents();
    // The window's list already shows the new project here, while the cycle still works with the
    // old single row.
    EXPECT_EQ(captions(), (std::vector<std::string>{"0. Strobo", "1. Submaster", ""}));
    EXPECT_EQ(cycleRows(), 1) << "the read project reaches the cycle at its next start";
    cycle();
    EXPECT_EQ(cycleRows(), 2);
    // The cycle's entries count from 1 and the captions from 0, so entry 1 is the one shown as "0.
    // Strobo".
    EXPECT_EQ(window->table().cycleData().entry(1).kind, kStrobo);
}

TEST_F(EngineMessagesTest, ShutDownReleasesAThreadWaitingInASend) {
    auto* bus = dynamic_cast<QtMessageBus*>(&window->bus());
    ASSERT_NE(bus, nullptr);
    int result = -1;
    // This thread blocks inside send(), because the test thread runs no event loop that could
    // handle the message. The result starts at -1, so the expected 0 can only come from the
    // released send.
    std::thread cycle([&] { result = window->bus().send(Message{OpenProject{file("next.tvl")}}); });
    // Waits until the send is really queued. Without this the window could shut down first, and
    // the test would not cover a waiting sender.
    while (bus->pending() == 0) {
        std::this_thread::yield();
    }
    window->shutDown();  // without handling the waiting send
    // The join comes before the result is read, which makes the other thread's write visible here.
    // If the shutdown left the sender waiting, the test would hang at this line.
    cycle.join();
    EXPECT_EQ(result, 0);
}

TEST_F(EngineMessagesTest, TimeReloaderNoticesReachTheOperatorWithoutBlockingTheCycle) {
    add(kTimeReloader);
    // Both notices are queued before the window handles either, and the boxes must come in the
    // order of posting.
    window->bus().post(Message{ReloadNotice{ReloadRequest::Question, 1}});
    window->bus().post(Message{ReloadNotice{ReloadRequest::MissingFile, 1}});
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, kReloadQuestion);
    EXPECT_EQ(messages.shown[0].title, kReloadQuestionTitle);
    EXPECT_EQ(messages.shown[1].text, kReloadMissingFile);
    EXPECT_EQ(messages.shown[1].title, kReloadMissingFileTitle);
}

TEST_F(EngineMessagesTest, DmxFrameFillsTheScenesOfDmxInEntries) {
    add(kExternalDmxIn);
    add(kExternalDmxIn);
    {
        auto guard = window->table().lock();
        // The target name decides which entry takes the frame: both rows have the same kind, but
        // only row 1 is named "DMX IN", so row 0 keeps its zero.
        guard->row(1).targetName = "DMX IN";
    }
    DmxUniverse frame{};
    frame[3] = 99;
    window->liveShow().dmxMessages().frameReceived(frame, 24);
    // The scenes in the table are filled when the window handles its events, so this pass has to
    // come before the lock and the checks.
    QApplication::processEvents();
    auto guard = window->table().lock();
    EXPECT_EQ(guard->row(1).scene[3], 99);
    EXPECT_EQ(guard->row(0).scene[3], 0);
}

TEST_F(EngineMessagesTest, FunctionKeysAndKeypadDigitsBecomeDjRequests) {
    std::vector<std::pair<int, int>> requests;
    DesktopOptions options = fixtureOptions();
    options.djRequest = [&](int w, int selector) { requests.emplace_back(w, selector); };
    // The window is started a second time because the callback is part of the options it is built
    // with.
    startWindow(std::move(options));
    window->show();
    QApplication::processEvents();

    for (Qt::Key key : {Qt::Key_F7, Qt::Key_F10, Qt::Key_F3}) {
        // For a real key press Qt sends a ShortcutOverride ahead of the KeyPress. Both are sent
        // here, and one press must still give just one request.
        QKeyEvent press(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &press);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &down);
    }
    window->bus().send(Message{Request{RequestSelector::Keypad, 3}});     // keypad 3
    window->bus().send(Message{Request{RequestSelector::Keypad, 0x6B}});  // keypad +: nothing
    // F3 is the main window's own: it opens the Audio Setting window.
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{2, 2}, {5, 2}, {3, 2}}));
    ASSERT_NE(window->audioWindow(), nullptr);
    EXPECT_TRUE(window->audioWindow()->isVisible());
}

TEST_F(EngineMessagesTest, KeypadKeysActOnlyWhileTheNumKeyboardIsOn) {
    auto press = [&](Qt::Key key) {
        // The keypad modifier marks the asterisk as the keypad's own. The event goes to the list
        // view, so the keys must also work when the list receives them.
        QKeyEvent down(QEvent::KeyPress, key, Qt::KeypadModifier);
        QApplication::sendEvent(&window->listView(), &down);
    };
    press(Qt::Key_Asterisk);
    EXPECT_EQ(window->fixedDmxButton().text(), "Fixed DMX") << "NUM keyboard off";
    window->config().numKeyboard = 1;
    press(Qt::Key_Asterisk);
    EXPECT_EQ(window->fixedDmxButton().text(), "Run DMX");
    press(Qt::Key_Asterisk);
    EXPECT_EQ(window->fixedDmxButton().text(), "Fixed DMX") << "one toggle per key press";
}

TEST_F(EngineMessagesTest, RequestZeroRefreshesTheSceneColumnFromTheTable) {
    add(kStrobo);
    {
        auto guard = window->table().lock();
        guard->row(0).targetName = "strobe.ch";
    }
    // Writing the name into the table does not go through the list's model, so this request is
    // what brings the column up to date.
    window->bus().send(Message{Request{RequestSelector::RefreshTarget, 0}});
    EXPECT_EQ(window->listModel().target(0), "strobe.ch");
}

}  // namespace
}  // namespace tarvolin::testing
