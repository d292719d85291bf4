// The DJ Buttons window over the main window's show: buttons set up in their settings, played by
// clicks and keys on the real cycle, the rows, the set saved and loaded through the File menu,
// project buttons, and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/processing_tick.h"
#include "persistence/project_file.h"
#include "scenes/dj_button_settings.h"
#include "scenes/dj_file.h"
#include "scenes/scene_files.h"
#include "scenes/windows/dj_window.h"
#include "scenes/windows/scene_window.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {
namespace {

// Plays the DJ window with synthetic mouse, key and menu events, then checks the widgets, the
// stored button records and the frame a processing tick sends. SetUp writes two scenes and a chase
// before the window starts; a test then assigns files to buttons with setUp, switches them with
// click, and calls cycle to let the engine act on the change. Message boxes are answered from
// messages.answers, so an answer has to be queued before the action that asks. Menu commands are
// looked up by caption, and a caption that matches nothing yields null.
QAction* menuItem(QMenuBar& bar, const QString& menu, const QString& caption) {
    for (QAction* m : bar.actions()) {
        if (ItemText(*m) != menu || !m->menu())
            continue;
        for (QAction* item : m->menu()->actions())
            if (ItemText(*item) == caption)
                return item;
    }
    return nullptr;
}

class DjWindowTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // Kept before the folder changes: TearDown returns to it, and the rows test saves its
        // screenshot there.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        SceneData red{};
        // Red uses indices 4 and 9 and blue index 5, with no overlap, so a frame shows by itself
        // whose scene is playing.
        red[4] = 200;
        red[9] = 60;
        ASSERT_TRUE(SaveScene(file("red.sc"), red));
        SceneData blue{};
        blue[5] = 100;
        ASSERT_TRUE(SaveScene(file("blue.sc"), blue));
        ChaseData run;
        run.makeEmpty();
        // Row 0 holds 10, 20 and 30 in columns 1 to 3, so a sent value divided by 10 is the column
        // being played.
        for (int k = 1; k <= 3; ++k) {
            run.times[k] = 0.0f;
            run.at(0, k) = static_cast<std::uint8_t>(10 * k);
        }
        ASSERT_TRUE(SaveChase(file("run.ch"), run));
        startWindow();
        QAction* item =
            menuItem(*window->menuBar(), QStringLiteral("Windows"), QStringLiteral("DJ Buttons"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->data().toInt(), 32808);
        item->trigger();
        dj = window->djWindow();
        ASSERT_NE(dj, nullptr);
        EXPECT_TRUE(item->isChecked());
        messages.shown.clear();
    }
    // Runs even when an assertion in SetUp stopped it early, hence the test for a window. The
    // window goes first, while the test folder is still current and the base fixture is still up.
    void TearDown() override {
        if (window)
            window->shutDown();
        window.reset();
        std::filesystem::current_path(previous_);
        DesktopFixture::TearDown();
    }

    // Right click on button `index`, choose `fileName` and type `label`, OK.
    void setUp(int index, const std::string& fileName, const std::string& label = "",
               bool solo = false) {
        // WithModal runs the click that opens the dialog and hands the dialog to the second
        // function; its result tells whether one appeared. A failed ASSERT here leaves only this
        // helper, and the test goes on.
        ASSERT_TRUE(WithModal<DjButtonSettingsDialog>(
            [&] { click(index, Qt::RightButton); },
            std::function<void(DjButtonSettingsDialog&)>([&](DjButtonSettingsDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("DJ Control Setting (%1)").arg(index));
                EXPECT_FALSE(d.noSwitchBox().isEnabled());
                d.fileList().setCurrentText(QString::fromStdString(fileName));
                if (!label.empty())
                    d.labelEdit().setText(QString::fromStdString(label));
                d.soloBox().setChecked(solo);
                d.accept();
            })));
    }
    // Sends the press and the release straight to the widget, both at its centre, because a Qt
    // button counts a click only when the release also falls inside it. sendEvent returns after
    // the event is handled, so the result can be checked at once.
    void click(int index, Qt::MouseButton button = Qt::LeftButton) {
        DjButtonWidget& b = dj->button(index);
        const QPointF at(b.width() / 2.0, b.height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, b.mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&b, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, b.mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&b, &release);
    }
    // Advances the test clock 20 ms and runs one engine tick. The result refers to the engine's
    // own frame, not a copy, so a later call changes what an earlier reference shows.
    const DmxUniverse& cycle() {
        clock.advanceMs(20);
        CycleEnvironment env = window->liveShow().environment();
        ProcessingTick(window->engineState(), env);
        return window->engineState().sentFrame;
    }
    // Copies the record out of the live show, which lets a test compare what the engine holds with
    // what the widget shows.
    DjButton buttonRecord(int index) {
        return window->liveShow().djButtons().with(
            [index](std::array<DjButton, kDjButtons>& b, int&) { return b[index]; });
    }
    void chooseInFileDialog(const std::function<void()>& command, const std::string& path) {
        ASSERT_TRUE(
            WithModal<QFileDialog>(command, std::function<void(QFileDialog&)>([&](QFileDialog& d) {
                                       d.selectFile(QString::fromStdString(path));
                                       // QFileDialog makes accept() protected; calling it through
                                       // QDialog, where it is public, still reaches the override.
                                       static_cast<QDialog&>(d).accept();
                                   })));
    }

    DjWindow* dj = nullptr;
    std::filesystem::path previous_;  // the build folder, where screenshots go
};

TEST_F(DjWindowTest, SceneButtonsPlayOneAtATime) {
    setUp(0, "red.sc");
    setUp(1, "blue.sc", "Blue");
    EXPECT_EQ(dj->button(0).text(), QStringLiteral("red.sc"));
    EXPECT_EQ(dj->button(1).text(), QStringLiteral("Blue"));

    click(0);
    EXPECT_TRUE(dj->button(0).isChecked());
    EXPECT_EQ(dj->windowTitle(), QStringLiteral("DJ Buttons - red.sc (scene)"));
    EXPECT_EQ(cycle()[4], 200);

    click(1);
    EXPECT_FALSE(dj->button(0).isChecked());
    EXPECT_TRUE(dj->button(1).isChecked());
    EXPECT_EQ(dj->windowTitle(), QStringLiteral("DJ Buttons - Blue (scene)"));
    // The first tick after the switch is passed over; the next frame must have let go of red's 200
    // and carry blue's 100.
    cycle();
    const DmxUniverse& frame = cycle();
    EXPECT_EQ(frame[4], 0);
    EXPECT_EQ(frame[5], 100);

    click(1);
    EXPECT_EQ(dj->windowTitle(), QStringLiteral("DJ Buttons"));
    EXPECT_EQ(cycle()[5], 0);
}

TEST_F(DjWindowTest, AnEmptyButtonOpensItsSettingsAndStaysOffWithoutAFile) {
    bool opened = WithModal<DjButtonSettingsDialog>(
        [&] { click(2); }, std::function<void(DjButtonSettingsDialog&)>(
                               [](DjButtonSettingsDialog& d) { d.reject(); }));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(dj->button(2).isChecked());
    EXPECT_EQ(buttonRecord(2).active, 0);
}

TEST_F(DjWindowTest, AChaseButtonRestartsAtEverySwitchOnAndSpaceStepsIt) {
    setUp(0, "run.ch");
    cycle();  // the show runs already
    click(0);
    EXPECT_EQ(dj->windowTitle(), QStringLiteral("DJ Buttons - run.ch (chase)"));
    // The starting column is read, not assumed, and later checks are relative to it: if it sends
    // 10, one step on must send 20.
    const int first = cycle()[0];
    ASSERT_GT(first, 0);
    EXPECT_EQ(cycle()[0], first) << "a DJ chase waits for its steps";
    EXPECT_EQ(buttonRecord(0).step * 10, first) << "the step follows the player";

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(dj, &space);
    EXPECT_TRUE(dj->windowTitle().startsWith(QStringLiteral("DJ Buttons - run.ch (")));
    cycle();
    EXPECT_EQ(cycle()[0], first + 10) << "one step, one column";
    EXPECT_EQ(buttonRecord(0).step * 10, first + 10);

    // Every switch-on starts the chase over: the same column each time, whatever was played.
    click(0);  // off
    cycle();
    click(0);
    const int restarted = cycle()[0];
    cycle();
    // The chase is moved on before the next off and on, so a resumed chase would show a different
    // value from a restarted one.
    QApplication::sendEvent(dj, &space);
    cycle();
    cycle();
    click(0);
    cycle();
    click(0);
    EXPECT_EQ(cycle()[0], restarted);
    EXPECT_EQ(restarted, first) << "the run's first switch-on is one like the others";
}

TEST_F(DjWindowTest, TheSceneWindowsSoloSceneOutranksTheButtons) {
    setUp(0, "red.sc");
    click(0);
    ASSERT_EQ(cycle()[4], 200);
    window->onSceneSetting();
    SceneWindow* scene = window->sceneWindow();
    ASSERT_NE(scene, nullptr);
    scene->scene()[30] = 90;
    scene->soloBox().setChecked(true);
    scene->activeButton().click();
    window->cycleDisplay();  // the window's live scene reaches the cycle
    cycle();
    const DmxUniverse& frame = cycle();
    EXPECT_EQ(frame[30], 90);
    EXPECT_EQ(frame[4], 0) << "the DJ button played over a solo scene";
}

TEST_F(DjWindowTest, FunctionKeysAndKeypadDigitsToggleTheirButtons) {
    setUp(0, "red.sc");
    setUp(3, "blue.sc");
    window->show();
    QApplication::processEvents();
    // Qt offers a real key press as a ShortcutOverride before the KeyPress; events sent by hand
    // skip that stage, so the test sends both.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &override);
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &f5);
    EXPECT_TRUE(dj->button(0).isChecked());

    window->config().numKeyboard = 1;
    // The keypad modifier tells this 3 from the one in the main row. The digit is the button's
    // index, while F5 stood for index 0.
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier);
    QApplication::sendEvent(&window->listView(), &three);
    EXPECT_FALSE(dj->button(0).isChecked());
    EXPECT_TRUE(dj->button(3).isChecked());
    EXPECT_EQ(cycle()[5], 100);
}

TEST_F(DjWindowTest, AProjectButtonOpensItsProjectAndStaysOff) {
    ProjectDocument next;
    next.table.setCount(1);
    next.table.entry(1).kind = kStrobo;
    ASSERT_TRUE(SaveProjectDocument(file("late.tvl"), next));
    setUp(0, "late.tvl");

    messages.answers.push_back(MessageAnswer::Cancel);  // the project in use has no name
    click(0);
    EXPECT_EQ(window->listModel().symptomRows(), 0) << "Cancel kept the project in use";
    EXPECT_FALSE(dj->button(0).isChecked());

    messages.answers.push_back(MessageAnswer::No);
    click(0);
    EXPECT_EQ(window->listModel().symptomRows(), 1);
    EXPECT_FALSE(dj->button(0).isChecked());
    EXPECT_EQ(buttonRecord(0).active, 0);
}

TEST_F(DjWindowTest, TheSetIsSavedAndLoadedThroughTheFileMenuAndADamagedFileChangesNothing) {
    // The two leading spaces must come back from the file unchanged.
    setUp(0, "red.sc", "  Red");
    setUp(2, "run.ch");
    // Switched on before saving, so that the later check on active has something to prove: the
    // loaded set must not resume playing.
    click(0);
    chooseInFileDialog([&] { menuItem(dj->menuBar(), "File", "Save to Extra File")->trigger(); },
                       file("set.dj"));
    ASSERT_TRUE(std::filesystem::exists(file("set.dj")));

    messages.answers.push_back(MessageAnswer::No);
    menuItem(dj->menuBar(), "File", "Clear")->trigger();
    EXPECT_EQ(dj->button(0).text(), QString::fromLatin1(kDjDefaultLabel));
    EXPECT_EQ(buttonRecord(2).content, kDjNone);

    messages.answers.push_back(MessageAnswer::No);
    chooseInFileDialog([&] { menuItem(dj->menuBar(), "File", "Open from File")->trigger(); },
                       file("set.dj"));
    EXPECT_EQ(dj->button(0).text(), QStringLiteral("  Red"));
    EXPECT_EQ(buttonRecord(0).scene[4], 200);
    EXPECT_EQ(buttonRecord(0).active, 0) << "a loaded set starts switched off";
    EXPECT_EQ(buttonRecord(2).content, kDjChase);
    EXPECT_EQ(window->records().djFilePath, file("set.dj"));

    writeFile("broken.dj", "no buttons here");
    messages.shown.clear();
    // A file that cannot be read as a set gives false and one message naming it, and the buttons
    // keep the set loaded before.
    EXPECT_FALSE(dj->loadSet(file("broken.dj")));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("broken.dj"), std::string::npos);
    EXPECT_EQ(buttonRecord(0).label, "  Red");

    // A button holding a set loads it, as Open from File would after its question.
    SaveDjFile(file("other.dj"), DjButtonSet{});
    // Loading replaces the whole set, the clicked button included: record 5 goes from holding
    // set.dj to empty, because set.dj was saved before button 5 was set up.
    setUp(5, "set.dj");
    EXPECT_EQ(buttonRecord(5).content, kDjButtonsFile);
    messages.answers.push_back(MessageAnswer::No);
    click(5);
    EXPECT_EQ(buttonRecord(5).content, kDjNone) << "the set's button 6 is empty";
    EXPECT_EQ(buttonRecord(0).label, "  Red");
}

TEST_F(DjWindowTest, RowsFollowTheSettingsMenuAndClosingSwitchesEveryButtonOff) {
    EXPECT_EQ(dj->rows(), 2);
    // Four buttons make a row: 2 rows show indices 0 to 7 and 3 rows show 0 to 11, so 8 and 12 are
    // the first ones hidden.
    EXPECT_FALSE(dj->button(8).isVisible());
    menuItem(dj->menuBar(), "Settings", "12 Buttons")->trigger();
    EXPECT_EQ(dj->rows(), 3);
    EXPECT_TRUE(dj->button(8).isVisible());
    EXPECT_FALSE(dj->button(12).isVisible());
    EXPECT_EQ(dj->height(), DjWindowHeight(dj->templateHeight(), 3));
    setUp(1, "run.ch", "Chase run");
    click(1);
    EXPECT_TRUE(
        dj->grab().toImage().save(QString::fromStdString((previous_ / "dj_window.png").string())));
    click(1);

    setUp(0, "red.sc");
    click(0);
    // Close hides the window without destroying it, so dj stays usable for the checks below. The
    // next tick must send 0 where red had 200.
    menuItem(dj->menuBar(), "File", "Close")->trigger();
    EXPECT_FALSE(dj->isVisible());
    EXPECT_EQ(buttonRecord(0).active, 0);
    EXPECT_FALSE(menuItem(*window->menuBar(), "Windows", "DJ Buttons")->isChecked());
    EXPECT_EQ(cycle()[4], 0);
}

}  // namespace
}  // namespace tarvolin::testing
