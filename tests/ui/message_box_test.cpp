// The program's message dialog: captions and buttons per style, the results of its buttons, the
// restart countdown, and the standard box behind the core's user messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <thread>
#include <vector>

#include "ui/message_box.h"
#include "ui/qt_user_messages.h"
#include "ui/support/qt_app.h"

namespace tarvolin {
namespace {

// Checks the program's own dialog and the user messages built on it and on Qt's standard box. A
// box is either just prepared and inspected, run modally with a click queued beforehand, or opened
// without blocking and driven by calling its countdown by hand. The modal calls return only once a
// button ends them, so the code that presses it has to be scheduled first. Widgets need an
// application object, which is why SetUp and the tests without the fixture call qtApp().
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApp(); }

    // Presses a button of the box as soon as its modal loop runs.
    static void pressLater(MessageBox& box, QPushButton* (MessageBox::*which)() const) {
        // The timer fires at the first turn of the event loop, which is the one showMessage
        // starts. With the box as context object, the click is dropped if the box is destroyed
        // before that.
        QTimer::singleShot(0, &box, [&box, which] { (box.*which)()->click(); });
    }
};

TEST_F(MessageBoxTest, StylesChooseCaptionAndButtons) {
    struct Case {
        std::uint32_t style;
        const char* title;
        bool button1Shown;
        const char* button1;
        const char* button2;
    };
    // Button 1 keeps its "Restart" text in the styles that hide it, so the text is compared there
    // as well. Style 5 is the one that puts "Cancel" on button 1 and the confirming choice on
    // button 2.
    const std::vector<Case> cases = {
        {0, "Information", false, "Restart", "Cancel"},
        {0x40, "Information", false, "Restart", "Cancel"},
        {0x100000, "Information", false, "Restart", "Cancel"},
        {1, "Information", true, "OK", "Cancel"},
        {4, "Potvrzeni", true, "Restart", "Cancel"},
        {5, "Chyba!", true, "Cancel", "Retry"},
        {0x10000, "Chyba!", true, "Skryt", "Cancel"},
        {0x40000, "Auto restart in 10 seconds", true, "Restart", "Cancel"},
    };
    for (const Case& c : cases) {
        MessageBox box;
        box.prepare(QStringLiteral("Some text"), c.style);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(box.windowTitle(), c.title);
        EXPECT_EQ(box.textLabel()->text(), "Some text");
        // The box is never shown here, and a child of an unshown window does not count as visible.
        // isHidden() tells whether the button itself was hidden, whatever the state of the box.
        EXPECT_EQ(!box.button1()->isHidden(), c.button1Shown);
        EXPECT_EQ(box.button1()->text(), c.button1);
        EXPECT_FALSE(box.button2()->isHidden());
        EXPECT_EQ(box.button2()->text(), c.button2);
    }
}

TEST_F(MessageBoxTest, CaptionOverridesTheStyleCaption) {
    MessageBox box;
    // The caption is set before prepare, which settles the title. Style 5 alone would give
    // "Chyba!".
    box.caption = QStringLiteral("Sound");
    box.prepare(QStringLiteral("x"), 5);
    EXPECT_EQ(box.windowTitle(), "Sound");
}

TEST_F(MessageBoxTest, ButtonsReturnOkOrCancelAndRetrySwapsThem) {
    struct Case {
        std::uint32_t style;
        QPushButton* (MessageBox::*button)() const;
        int expected;
    };
    // The result follows the meaning of a button, not its position: in style 5 the right-hand
    // "Retry" gives kOk and the left-hand "Cancel" gives kCancel, the reverse of style 1.
    const std::vector<Case> cases = {
        {1, &MessageBox::button1, MessageBox::kOk},
        {1, &MessageBox::button2, MessageBox::kCancel},
        {0, &MessageBox::button2, MessageBox::kCancel},
        {5, &MessageBox::button2, MessageBox::kOk},      // "Retry"
        {5, &MessageBox::button1, MessageBox::kCancel},  // "Cancel" on the left
    };
    for (const Case& c : cases) {
        MessageBox box;
        pressLater(box, c.button);
        EXPECT_EQ(box.showMessage(QStringLiteral("t"), c.style), c.expected) << c.style;
    }
    MessageBox escaped;
    // reject() is what Escape calls in a Qt dialog. Style 5 is used because there a result tied to
    // the position of the buttons would come out wrong.
    QTimer::singleShot(0, &escaped, [&] { escaped.reject(); });
    EXPECT_EQ(escaped.showMessage(QStringLiteral("t"), 5), MessageBox::kCancel)
        << "closing the box is Cancel, even when Cancel sits on button 1";
}

TEST_F(MessageBoxTest, AutoRestartCountsDownAndEndsWithOkOnTheSixthTick) {
    MessageBox box;
    // -1 marks a dialog that has not finished, so the check after five ticks can tell an open box
    // from one that ended.
    int result = -1;
    QObject::connect(&box, &QDialog::finished, [&](int r) { result = r; });
    box.prepare(QStringLiteral("USB communication error."), MessageBox::kStyleAutoRestart);
    // open() returns at once, unlike showMessage. No event loop runs between the ticks below, so
    // the box's own timer cannot add one and the count is exact.
    box.open();
    EXPECT_TRUE(box.countdownRunning());
    std::vector<QString> captions;
    // The first tick shows 4 and the fifth shows 0. Reaching 0 does not yet end the dialog; that
    // takes one tick more.
    for (int tick = 0; tick < 5; ++tick) {
        box.countdownTick();
        captions.push_back(box.windowTitle());
    }
    EXPECT_EQ(captions,
              (std::vector<QString>{"Auto restart in 4 seconds", "Auto restart in 3 seconds",
                                    "Auto restart in 2 seconds", "Auto restart in 1 seconds",
                                    "Auto restart in 0 seconds"}));
    EXPECT_EQ(result, -1) << "still open after five ticks";
    box.countdownTick();
    EXPECT_EQ(result, MessageBox::kOk);
    EXPECT_FALSE(box.countdownRunning());
}

TEST_F(MessageBoxTest, CancelFromOutsideStopsTheCountdown) {
    MessageBox box;
    int result = -1;
    QObject::connect(&box, &QDialog::finished, [&](int r) { result = r; });
    box.prepare(QStringLiteral("x"), MessageBox::kStyleAutoRestart);
    box.open();
    // Cancelling has to stop the timer too, or it would go on ticking on a dialog that is already
    // finished.
    box.cancelFromOutside();
    EXPECT_EQ(result, MessageBox::kCancel);
    EXPECT_FALSE(box.countdownRunning());
}

TEST(QtUserMessagesTest, StandardBoxShowsTextAndTitleAndReturnsTheButton) {
    testing::qtApp();
    QtUserMessages messages;
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        MessageAnswer expected;
    };
    const std::vector<Case> cases = {
        {MessageButtons::YesNo, QMessageBox::No, MessageAnswer::No},
        {MessageButtons::YesNoCancel, QMessageBox::Cancel, MessageAnswer::Cancel},
        {MessageButtons::YesNoCancel, QMessageBox::Yes, MessageAnswer::Yes},
        {MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        QString seenTitle, seenText;
        // show() builds its box itself, so the test has no pointer to it and looks it up as the
        // active modal widget once the modal loop runs.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Title and text are copied while the box exists; by the time show() returns and they
            // are compared, it may be gone.
            seenTitle = box->windowTitle();
            seenText = box->text();
            box->button(c.press)->click();
        });
        EXPECT_EQ(messages.show("Do you like save changes?", "Save project", MessageIcon::Question,
                                c.buttons),
                  c.expected);
        EXPECT_EQ(seenTitle, "Save project");
        EXPECT_EQ(seenText, "Do you like save changes?");
    }
}

TEST(QtUserMessagesTest, UntitledMessagesUseTheProgramsOwnDialog) {
    testing::qtApp();
    QtUserMessages messages;
    QString title, text;
    bool button1Hidden = false;
    QTimer::singleShot(0, [&] {
        MessageBox* box = nullptr;
        // The program's own dialog is recognised by its type. The visibility test skips a box that
        // exists without being on the screen.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = qobject_cast<MessageBox*>(w); b && b->isVisible()) {
                box = b;
            }
        }
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->textLabel()->text();
        button1Hidden = box->button1()->isHidden();
        box->button2()->click();
    });
    // An empty title selects the program's dialog instead of the standard box. Its one visible
    // button is button 2, which counts as cancel in the dialog, yet the caller gets Ok, because a
    // plain notice leaves nothing to refuse.
    EXPECT_EQ(messages.inform("Project is too big. Not fully opened.", ""), MessageAnswer::Ok);
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(text, "Project is too big. Not fully opened.");
    EXPECT_TRUE(button1Hidden);
}

TEST(QtUserMessagesTest, MessagesFromAnotherThreadDoNotOpenADialog) {
    testing::qtApp();
    QtUserMessages messages;
    // Starts with a value other than the one expected, so Yes proves that show() answered.
    MessageAnswer answer = MessageAnswer::Cancel;
    std::thread other([&] {
        answer = messages.show("Do you like save changes?", "Save project", MessageIcon::Question,
                               MessageButtons::YesNo);
    });
    // The main thread waits here and runs no event loop, so a call that needed a dialog from it
    // could not finish. Joining also makes the answer safe to read.
    other.join();
    EXPECT_EQ(answer, MessageAnswer::Yes) << "the headless answer";
}

}  // namespace
}  // namespace tarvolin
