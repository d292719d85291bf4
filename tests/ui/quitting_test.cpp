// Nothing ends the show by accident: Escape closes only what is open, and closing the main window
// while the show runs asks first.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

// Starts a real main window with scripted message answers, sends it Escape or close(), and judges
// the outcome by three signs: whether the window is still visible, which messages were shown, and
// how many shut-down steps it signalled. Each test begins with shown(), which clears the messages
// and attaches the step counter, so what is seen afterwards comes from the test's own actions.
constexpr char kQuitQuestion[] = "The show is running. Stop the show and quit?";

class QuittingTest : public DesktopFixture {
protected:
    MainWindow& shown() {
        MainWindow& w = startWindow();
        w.show();
        QApplication::processEvents();
        messages.shown.clear();  // the start-up's own notices
        connect();
        return w;
    }
    // The connection belongs to the current window and ends with it, so each new window needs its
    // own. The counter belongs to the fixture and carries over from one window to the next.
    void connect() {
        QObject::connect(window.get(), &MainWindow::shutDownStep,
                         [this](const QString&) { shutDownSteps++; });
    }
    // A key as the window system delivers it: first offered to the shortcuts, then pressed.
    static void press(QWidget& target, Qt::Key key) {
        QKeyEvent offer(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &offer);
        // Escape is pressed even when the offer was accepted, so these tests reach the key
        // handlers whatever the shortcuts answer.
        if (!offer.isAccepted() || key == Qt::Key_Escape) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&target, &down);
        }
        QApplication::processEvents();
    }
    int shutDownSteps = 0;
};

TEST_F(QuittingTest, EscapeWithTheKindListOpenClosesOnlyTheList) {
    MainWindow& w = shown();
    w.kindList().showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(w.kindList().view()->isVisible());

    press(*w.kindList().view(), Qt::Key_Escape);

    EXPECT_FALSE(w.kindList().view()->isVisible());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shutDownSteps, 0);
}

TEST_F(QuittingTest, EscapeInTheMainWindowNeverQuits) {
    MainWindow& w = shown();
    press(w.listView(), Qt::Key_Escape);
    // With the show running, an Escape that tried to close the window would bring up the quit
    // question, which the empty message list rules out.
    w.onRun();
    press(w, Qt::Key_Escape);

    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shutDownSteps, 0);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

TEST_F(QuittingTest, ClosingWhileTheShowRunsAsksAndNoKeepsItRunning) {
    MainWindow& w = shown();
    w.onRun();
    ASSERT_EQ(w.runButton().text(), "Stop");

    // The answer must be in place before close(), which asks and returns its result within the
    // same call.
    messages.answers = {MessageAnswer::No};
    EXPECT_FALSE(w.close());
    ASSERT_EQ(messages.texts(), std::vector<std::string>{kQuitQuestion});
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shutDownSteps, 0);
    EXPECT_EQ(w.runButton().text(), "Stop");

    messages.answers = {MessageAnswer::Yes};
    EXPECT_TRUE(w.close());
    EXPECT_GT(shutDownSteps, 0);
}

TEST_F(QuittingTest, ClosingAStoppedOrPausedShowDoesNotAsk) {
    struct Case {
        const char* name;
        int runPresses;  // 0: never started; 2: started and paused
    };
    for (const Case& c : {Case{"never started", 0}, Case{"paused", 2}}) {
        SCOPED_TRACE(c.name);
        MainWindow& w = shown();
        for (int i = 0; i < c.runPresses; ++i) {
            w.onRun();
        }
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_GT(shutDownSteps, 0);
        window.reset();
        // Without the reset, steps counted for the first window would satisfy the check for the
        // second.
        shutDownSteps = 0;
    }
}

}  // namespace
}  // namespace tarvolin::testing
