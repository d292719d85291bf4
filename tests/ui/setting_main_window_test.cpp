// The symptom setting window as the main window opens and closes it: "Setup" on a row, the
// Submaster's pressed "Hold", the target column after an apply, and the question before a command
// renumbers the rows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <functional>

#include "symptoms/symptom_catalogue.h"
#include "symptoms/windows/reload_project_dialog.h"
#include "symptoms/windows/symptom_settings_dialog.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// Runs the main window with the fixture's folder as working directory and reaches the setting
// window only through it. A test adds symptoms, calls setup() to select a row and press Setup on
// it, works the returned dialog, then looks at the list and the table. These have separate helpers
// because they can differ: target() gives what the list shows, entryTarget() what the table holds.
// The dialog is one object that survives closing, so open or closed is judged by isWindow() and
// editedRow(), not by the pointer.
class SettingFromMainWindowTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The working directory belongs to the whole process, so it is remembered here and put
        // back in TearDown; later tests would otherwise start in this test's folder.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        startWindow();
        messages.shown.clear();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        DesktopFixture::TearDown();
    }
    SymptomSettingsDialog* setup(int row) {
        window->selectRows({row});
        window->onSetup();
        // findChild also returns a dialog that is hidden, and null if there is none, so callers
        // check the pointer and, where it matters, the visibility.
        return window->findChild<SymptomSettingsDialog*>();
    }
    std::string target(int row) { return window->listModel().target(row).toStdString(); }
    std::string entryTarget(int row) {
        auto guard = window->table().lock();
        return guard->row(row).targetName;
    }

private:
    std::filesystem::path previous_;
};

TEST_F(SettingFromMainWindowTest, SetupOpensTheRowsEntryWithItsKindsLabelsAndTheCyclePeriod) {
    add(kBassLevelOutput);
    add(kNoBeats);
    window->engineState().periodMs = 30;
    {
        // The braces release the lock before setup() runs; the main window locks the table itself.
        auto guard = window->table().lock();
        guard->row(1).chase.at(3, 2) = 99;
    }
    SymptomSettingsDialog* setting = setup(1);
    ASSERT_NE(setting, nullptr);
    EXPECT_TRUE(setting->isWindow());
    EXPECT_TRUE(setting->isVisible());
    EXPECT_EQ(setting->editedRow(), 1);
    EXPECT_EQ(setting->windowTitle(), "Symptom Setting - 1. No Beats");
    EXPECT_EQ(WithoutMnemonic(setting->label1Static().text()), "Threshold");
    EXPECT_EQ(WithoutMnemonic(setting->label2Static().text()), "Time to Active");
    EXPECT_EQ(setting->slider2Text().text(), "[3.0 s]") << "5 x factor 20 x 30 ms";
    // The window's copy is flat, row by row: at(3, 2) of the entry is index 3 * kChaseColumns + 2
    // here.
    EXPECT_EQ(setting->chaseCopy()[3 * kChaseColumns + 2], 99);
    EXPECT_FALSE(setting->holdButton().isChecked());

    setting->channelField().setText(QStringLiteral("12"));
    setting->okButton().click();
    EXPECT_EQ(target(1), "12") << "the row's target column follows the apply";
    EXPECT_EQ(target(0), "");
    EXPECT_FALSE(setting->isWindow());

    // The one window object is reused for the next row.
    EXPECT_EQ(setup(0), setting);
    EXPECT_EQ(setting->windowTitle(), "Symptom Setting - 0. Bass Level Output");
    EXPECT_EQ(WithoutMnemonic(setting->label1Static().text()), "Output Force");
    EXPECT_EQ(window->findChildren<SymptomSettingsDialog*>().size(), 1);
}

TEST_F(SettingFromMainWindowTest, ASubmasterOpensWithHoldPressedAndFollowsTheSliders) {
    add(kSubmaster);
    {
        auto guard = window->table().lock();
        // Channel 9 sits at index 8, so scene and name describe the same target. Opening presses
        // Hold, which writes the target back, and the last check shows that channel 9 survived
        // that.
        guard->row(0).scene[8] = 255;
        guard->row(0).targetName = "9";
    }
    SymptomSettingsDialog* setting = setup(0);
    ASSERT_NE(setting, nullptr);
    EXPECT_TRUE(setting->holdButton().isChecked());
    EXPECT_TRUE(setting->holdButton().font().bold());
    EXPECT_FALSE(setting->settingChanged());
    EXPECT_EQ(target(0), "9") << "pressing Hold applied and refreshed the row";
    setting->slider1().setValue(33);
    // Taken only after the slider has moved: with Hold pressed the move writes the entry, which
    // needs the same lock.
    auto guard = window->table().lock();
    EXPECT_EQ(guard->row(0).setting1(), 33);
    EXPECT_EQ(guard->row(0).scene[8], 255);
}

TEST_F(SettingFromMainWindowTest, SetupOfATimeReloaderLeavesTheSettingWindowClosed) {
    add(kTimeReloader);
    SymptomSettingsDialog* setting = nullptr;
    // Its own dialog comes up instead.
    EXPECT_TRUE(WithModal<ReloadProjectDialog>([&] { setting = setup(0); },
                                               [](ReloadProjectDialog& d) { d.reject(); }));
    EXPECT_TRUE(setting == nullptr || !setting->isVisible());
}

TEST_F(SettingFromMainWindowTest, AddAboveTheEditedRowAsksWhetherToApplyFirst) {
    struct Case {
        const char* what;
        bool change;
        MessageAnswer answer;
        bool asked;
        bool added;
        const char* editedTarget;  // of the edited symptom afterwards
    };
    // The dialog edits row 1 while a symptom is inserted at row 0. Yes writes "7" first, No drops
    // it, and both let the insertion go on. Cancel keeps the dialog and refuses the insertion. In
    // the unchanged case the scripted Cancel must stay unused.
    const Case cases[] = {
        {"changed, Yes", true, MessageAnswer::Yes, true, true, "7"},
        {"changed, No", true, MessageAnswer::No, true, true, ""},
        {"changed, Cancel", true, MessageAnswer::Cancel, true, false, ""},
        {"unchanged", false, MessageAnswer::Cancel, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.answers = {MessageAnswer::Yes};
        window->onRemoveAll();
        add(kBassLevelOutput);
        add(kMidLevelOutput);
        SymptomSettingsDialog* setting = setup(1);
        ASSERT_NE(setting, nullptr);
        if (c.change) {
            setting->channelField().setText(QStringLiteral("7"));
        }
        messages.shown.clear();
        // Replaces the list, so an answer left from the clearing above cannot be taken for this
        // question.
        messages.answers = {c.answer};
        add(kHighLevelOutput, 0);

        // Cancel brings two messages, the question and then the refusal; Yes and No bring just the
        // question, and unchanged settings none.
        ASSERT_EQ(messages.shown.size(), c.asked ? (c.added ? 1u : 2u) : 0u);
        if (c.asked) {
            EXPECT_EQ(messages.shown[0].text,
                      "Apply symptom Symptom Setting - 1. Mid Level Output ?");
            EXPECT_EQ(messages.shown[0].title, "Symptom changed");
            EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNoCancel);
        }
        if (!c.added) {
            EXPECT_EQ(messages.shown[1].text, "At first close Symptom Setting dialog.");
            EXPECT_EQ(window->listModel().symptomRows(), 2);
            EXPECT_TRUE(setting->isWindow()) << "a refused close keeps the window";
            EXPECT_EQ(setting->editedRow(), 1);
            // Cancel closes without applying, so the next case does not begin with a dialog still
            // open on row 1.
            setting->onCancel();
            continue;
        }
        EXPECT_EQ(window->listModel().symptomRows(), 3);
        EXPECT_FALSE(setting->isWindow());
        EXPECT_EQ(setting->editedRow(), -1);
        // The edited symptom moved down to row 2 with what was applied to it.
        EXPECT_EQ(captions()[2], "1. Mid Level Output");
        EXPECT_EQ(entryTarget(2), c.editedTarget);
        EXPECT_EQ(target(2), c.editedTarget);
    }
}

TEST_F(SettingFromMainWindowTest, OnlyCommandsThatRenumberTheEditedRowCloseTheWindow) {
    struct Case {
        const char* what;
        int editedRow;
        std::function<void()> command;
        bool closes;
    };
    // Three rows exist, so a row added at the end lands at index 3 and leaves row 0 alone, while
    // adding at row 1 pushes the edited row to 2. Removing closes the window even when the removed
    // row 2 lies below the edited row 0.
    const Case cases[] = {
        {"add at the end", 0, [this] { add(kBeatDetectionI); }, false},
        {"add at the edited row", 1, [this] { add(kBeatDetectionI, 1); }, true},
        {"copy of a lower row", 0,
         [this] {
             window->selectRows({2});
             window->onCopy();
         },
         false},
        {"copy of the edited row", 1,
         [this] {
             window->selectRows({1});
             window->onCopy();
         },
         true},
        {"remove of a lower row", 0,
         [this] {
             window->selectRows({2});
             window->onRemove();
         },
         true},
        {"move down", 0,
         [this] {
             window->selectRows({0});
             window->onMoveDown();
         },
         true},
        {"setup of another row", 0, [this] { setup(2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.answers = {MessageAnswer::Yes};
        window->onRemoveAll();
        for (int kind : {0, 1, 2}) {
            add(kind);
        }
        SymptomSettingsDialog* setting = setup(c.editedRow);
        ASSERT_NE(setting, nullptr);
        messages.shown.clear();
        c.command();
        EXPECT_TRUE(messages.shown.empty()) << "unchanged settings are not asked about";
        if (c.closes) {
            // Not compared with -1: setup of row 2 reuses the same dialog, whose edited row then
            // becomes 2 instead of none.
            EXPECT_NE(setting->editedRow(), c.editedRow);
        } else {
            EXPECT_TRUE(setting->isWindow());
            EXPECT_EQ(setting->editedRow(), c.editedRow);
        }
        setting->onCancel();
    }
}

}  // namespace
}  // namespace tarvolin::testing
