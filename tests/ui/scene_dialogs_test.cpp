// The scene drift dialog's checks and forms, and the colour picker's channel filling and requests.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <memory>
#include <vector>

#include "scenes/windows/color_picker_dialog.h"
#include "scenes/windows/scene_drift_dialog.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"

namespace tarvolin::testing {
namespace {

// Runs the two dialogs without a modal loop: the tests call their handlers directly and read the
// widgets and results back. The base fixture calls qtApp() before a dialog is built and installs a
// recorder for user messages, so a refused input becomes an entry that can be counted. The derived
// fixture adds a colour picker whose callback collects its requests in a vector. The table-driven
// tests empty the recorder they count at the start of a round, because the expected counts are per
// case.
class SceneDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        setUserMessages(&messages);
    }
    // The recorder is a member of the fixture, so the global pointer to it is cleared before the
    // fixture is destroyed.
    void TearDown() override { setUserMessages(nullptr); }
    ScriptedUserMessages messages;
};

TEST_F(SceneDialogsTest, DriftFormsShowOrHideAppendChase) {
    SceneDriftDialog dialog;
    dialog.prepare(SceneDriftDialog::Form::Chase, 12, -3);
    EXPECT_EQ(dialog.windowTitle(), "Chase Drift");
    EXPECT_FALSE(dialog.appendBox().isHidden());
    EXPECT_EQ(dialog.firstEdit().text(), "12");
    EXPECT_EQ(dialog.driftEdit().text(), "-3");
    EXPECT_EQ(dialog.firstEdit().maxLength(), 3);
    EXPECT_EQ(dialog.driftEdit().maxLength(), 4);

    // The box is ticked while the chase form shows it, then the same dialog changes form. The flag
    // must therefore depend on the form as well as on the tick.
    dialog.appendBox().setChecked(true);
    dialog.prepare(SceneDriftDialog::Form::Scene, 1, 0);
    EXPECT_EQ(dialog.windowTitle(), "Scene Drift");
    EXPECT_TRUE(dialog.appendBox().isHidden());
    dialog.onOk();
    EXPECT_EQ(dialog.flags() & SceneDriftDialog::kAppendChase, 0)
        << "a box the scene form hides adds nothing";
}

TEST_F(SceneDialogsTest, DriftOkChecksBothNumbers) {
    struct Case {
        const char* first;
        const char* drift;
        const char* message;  // nullptr: accepted
        int firstRead;
        int driftRead;
    };
    // The rows sit on both sides of the limits: drift 511 and -511 pass while -512 and 600 fail,
    // first channel 1 and 512 pass while 0 and 513 fail. The hexadecimal row shows that both
    // fields read C notation, 0x10 giving 16.
    const Case cases[] = {
        {"10", "600", "Bad drift!", 10, 600},   {"10", "511", nullptr, 10, 511},
        {"10", "-511", nullptr, 10, -511},      {"10", "-512", "Bad drift!", 10, -512},
        {"0", "0", "Bad first channel!", 0, 0}, {"513", "0", "Bad first channel!", 513, 0},
        {"0x1", "0x10", nullptr, 1, 16},        {"512", "0", nullptr, 512, 0},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        SceneDriftDialog dialog;
        dialog.prepare(SceneDriftDialog::Form::Chase, 5, 0);
        // Shown first, because a dialog that was never visible could not prove that a refused OK
        // leaves it open.
        dialog.show();
        dialog.firstEdit().setText(QString::fromLatin1(c.first));
        dialog.driftEdit().setText(QString::fromLatin1(c.drift));
        dialog.invertBox().setChecked(true);
        dialog.appendBox().setChecked(true);
        dialog.onOk();
        SCOPED_TRACE(std::string(c.first) + " / " + c.drift);
        // Compared for refused rows too: the first channel is stored as read, even 0 or 513. The
        // drift is compared in accepted rows alone.
        EXPECT_EQ(dialog.firstChannel(), c.firstRead);
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_TRUE(dialog.isVisible()) << "stays open";
            // 0 is QDialog::Rejected, the result of a dialog that has not been accepted.
            EXPECT_EQ(dialog.result(), 0);
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.drift(), c.driftRead);
            EXPECT_EQ(dialog.flags(),
                      SceneDriftDialog::kInvertScene | SceneDriftDialog::kAppendChase);
        }
    }
}

class ColorPickerTest : public SceneDialogsTest {
protected:
    void SetUp() override {
        SceneDialogsTest::SetUp();
        // Built after the base set-up, since a widget needs the application. The callback writes
        // to `sent`, which is declared before `picker` and so outlives it.
        picker = std::make_unique<ColorPickerDialog>(
            [this](const ColorRequest& r) { sent.push_back(r); });
    }
    // Imitates typing. QLineEdit emits textEdited for user input but not for setText, so the
    // signal is sent by hand.
    void type(QLineEdit& edit, const char* text) {
        edit.setText(QString::fromLatin1(text));
        emit edit.textEdited(edit.text());
    }
    std::vector<ColorRequest> sent;
    std::unique_ptr<ColorPickerDialog> picker;
};

TEST_F(ColorPickerTest, GreenAndBlueFollowRedUntilEditedByHand) {
    EXPECT_EQ(picker->channelEdit(0).text(), "1");
    EXPECT_EQ(picker->channelEdit(2).text(), "3");
    EXPECT_EQ(picker->valueEdit(1).text(), "0");
    type(picker->channelEdit(0), "10");
    EXPECT_EQ(picker->channelEdit(1).text(), "11");
    EXPECT_EQ(picker->channelEdit(2).text(), "12");

    // Editing green by hand also stops blue: with red at 20, blue stays at 12 instead of going to
    // 22.
    type(picker->channelEdit(1), "40");
    type(picker->channelEdit(0), "20");
    EXPECT_EQ(picker->channelEdit(1).text(), "40");
    EXPECT_EQ(picker->channelEdit(2).text(), "12");

    picker->initialise();
    type(picker->channelEdit(0), "0xA");
    EXPECT_EQ(picker->channelEdit(1).text(), "11") << "follows again after initialising";
}

TEST_F(ColorPickerTest, ApplySendsValuesAndZeroBasedChannelsOnlyForValidChannels) {
    struct Case {
        const char* channels[3];
        const char* values[3];
        bool sends;
        std::array<int, 3> indexes;
        std::array<std::uint8_t, 3> bytes;
    };
    // Channels go out one lower than typed, 510 as 509. Values keep their low byte: 300 becomes
    // 300 - 256 = 44, octal 040 becomes 32 and -1 becomes 255. In the last three rows a single bad
    // channel, at whichever position, holds back the whole request.
    const Case cases[] = {
        {{"510", "511", "512"}, {"255", "128", "0"}, true, {509, 510, 511}, {255, 128, 0}},
        {{"1", "2", "3"}, {"300", "040", "-1"}, true, {0, 1, 2}, {44, 32, 255}},
        {{"1", "2", "0"}, {"1", "1", "1"}, false, {}, {}},
        {{"1", "513", "3"}, {"1", "1", "1"}, false, {}, {}},
        {{"-4", "2", "3"}, {"1", "1", "1"}, false, {}, {}},
    };
    for (const Case& c : cases) {
        sent.clear();
        for (int i = 0; i < 3; ++i) {
            // Plain setText emits no textEdited, so filling in red does not overwrite green and
            // blue.
            picker->channelEdit(i).setText(QString::fromLatin1(c.channels[i]));
            picker->valueEdit(i).setText(QString::fromLatin1(c.values[i]));
        }
        picker->onApply();
        SCOPED_TRACE(std::string(c.channels[0]) + "," + c.channels[1] + "," + c.channels[2]);
        ASSERT_EQ(sent.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(sent[0].channels, c.indexes);
            EXPECT_EQ(sent[0].values, c.bytes);
        }
    }
}

TEST_F(ColorPickerTest, SetColorShowsTheChosenColourAndKeepsItOnCancel) {
    std::vector<QColor> offered;
    std::optional<QColor> answer = QColor(1, 2, 3);
    // The chooser reads `answer` by reference, so resetting it later turns the same chooser into
    // one that is cancelled.
    picker->setChooser([&](QWidget*, const QColor& current) {
        offered.push_back(current);
        return answer;
    });
    picker->onSetColor();
    EXPECT_EQ(picker->valueEdit(0).text(), "1");
    EXPECT_EQ(picker->valueEdit(2).text(), "3");
    answer.reset();
    // The 99 is put in without an edit signal. The cancelled chooser is offered the held colour
    // (1, 2, 3), and red goes back to 1.
    picker->valueEdit(0).setText(QStringLiteral("99"));
    picker->onSetColor();
    EXPECT_EQ(picker->valueEdit(0).text(), "1") << "the colour the chooser holds";
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], QColor(Qt::black));
    EXPECT_EQ(offered[1], QColor(1, 2, 3));
}

}  // namespace
}  // namespace tarvolin::testing
