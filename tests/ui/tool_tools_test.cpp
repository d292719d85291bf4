// The small tools of the main window: the Tool Tips Editor, "Find DMX Channel", "About" and the
// help commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <memory>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "persistence/project_file.h"
#include "platform/url_opener.h"
#include "platform/user_messages.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/about_dialog.h"
#include "ui/dmx_output_window.h"
#include "ui/find_dmx_channel_dialog.h"
#include "ui/level_bar.h"
#include "ui/link_label.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/support/qt_app.h"
#include "ui/symptom_list_model.h"
#include "ui/tool_tips_editor.h"

namespace tarvolin::testing {
namespace {

// Gives the same answer to every question until the test changes it, so nothing is used up as in a
// queue. Each question is kept as "title: text", which lets one comparison check both.
class NoQuestionsAnswered final : public UserMessages {
public:
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon,
                       MessageButtons buttons) override {
        asked.push_back(std::string(title) + ": " + std::string(text));
        lastButtons = buttons;
        return answer;
    }
    std::vector<std::string> asked;
    MessageButtons lastButtons = MessageButtons::Ok;
    MessageAnswer answer = MessageAnswer::No;
};

// Runs the editor on its own, over a plain array of texts and without a main window. The editor
// works on the fixture's `texts` itself, so the tests can look there for what was stored and in
// the list's model for what is shown.
class ToolTipsEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before the editor, since Qt allows no widget without
        // one.
        qtApp();
        setUserMessages(&messages);
        editor = std::make_unique<ToolTipsEditor>(texts);
        editor->onToolTipEditor();
    }
    void TearDown() override {
        // The editor is destroyed while its message handler and its texts still exist.
        editor.reset();
        setUserMessages(nullptr);
    }

    // A left click on the cell, scrolled into view first as a person would.
    void clickCell(int row, int column) {
        // The rectangle is taken after scrolling because visualRect() gives the position in the
        // viewport as it is now scrolled. The events go to the viewport, where an item view
        // receives its mouse input. Scrolling to a far row also stores and hides an edit that was
        // open.
        QTableView& list = editor->list();
        const QModelIndex cell = list.model()->index(row, column);
        list.scrollTo(cell);
        const QPointF at = QRectF(list.visualRect(cell)).center();
        QWidget* viewport = list.viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    // Delivers the key straight to the edit and returns once it is handled, so the next line of a
    // test can check the result without an event loop or real keyboard focus.
    void key(Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&editor->edit(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(&editor->edit(), &release);
    }
    // setText() replaces the whole content, as if the old text had been selected and typed over.
    void typeThenKey(const char* text, Qt::Key k) {
        editor->edit().setText(QString::fromUtf8(text));
        key(k);
    }
    // Reads what the list displays, which is checked apart from what `texts` holds.
    QString cell(int row, int column) const {
        const QAbstractItemModel* model = editor->list().model();
        return model->data(model->index(row, column)).toString();
    }

    NoQuestionsAnswered messages;
    ToolTipTexts texts;
    std::unique_ptr<ToolTipsEditor> editor;
};

TEST_F(ToolTipsEditorTest, EnterDownAndUpStoreTheTextAndWalkTheRowsUpToTheEnds) {
    texts[1] = "Green";
    // The text was put into the array without the editor's knowledge, so the editor is told to
    // read it again before its cells are compared.
    editor->reload();
    // Rows count from 0 and the channel numbers shown from 1: row 0 reads "1." and row 511 reads
    // "512.".
    EXPECT_EQ(cell(0, 0), "1.");
    EXPECT_EQ(cell(511, 0), "512.");
    EXPECT_EQ(cell(1, 1), "Green");

    clickCell(0, 0);
    EXPECT_EQ(editor->editedRow(), -1) << "the number column opens no edit";
    clickCell(0, 1);
    ASSERT_EQ(editor->editedRow(), 0);
    EXPECT_TRUE(editor->edit().isVisible());
    EXPECT_EQ(editor->focusWidget(), &editor->edit()) << "typing goes to the edit";

    struct Step {
        const char* typed;  // nullptr: the edit's text as it is
        Qt::Key key;
        int rowAfter;
        const char* editTextAfter;
    };
    // The steps build on each other, beginning with the edit open in row 0. Return stores "Red"
    // and opens row 1 with its "Green"; Down stores "Lime" over it and opens the empty row 2. Two
    // Ups lead back through "Lime" to "Red", which shows both were stored. A further Up in row 0
    // stays there with "Dimmer", and Enter then stores "Blue" and moves to row 1.
    const Step steps[] = {
        {"Red", Qt::Key_Return, 1, "Green"}, {"Lime", Qt::Key_Down, 2, ""},
        {nullptr, Qt::Key_Up, 1, "Lime"},    {nullptr, Qt::Key_Up, 0, "Red"},
        {"Dimmer", Qt::Key_Up, 0, "Dimmer"}, {"Blue", Qt::Key_Enter, 1, "Lime"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.typed ? s.typed : "-") + " key " + std::to_string(s.key));
        if (s.typed) {
            typeThenKey(s.typed, s.key);
        } else {
            key(s.key);
        }
        EXPECT_EQ(editor->editedRow(), s.rowAfter);
        EXPECT_EQ(editor->edit().text(), s.editTextAfter);
    }
    EXPECT_EQ(texts[0], "Blue") << "each store replaces the row's text";
    EXPECT_EQ(texts[1], "Lime");
    EXPECT_EQ(texts[2], "");
    EXPECT_EQ(cell(0, 1).toStdString(), "Blue") << "the list shows what was stored";

    // The keys stop at row 510; the last row is reached with a click only.
    clickCell(509, 1);
    EXPECT_EQ(texts[1], "Lime") << "the click stored the open edit first";
    // Down from row 509 stores "Smoke" and moves to 510. The next Down stores "Haze" but stays, so
    // row 511 has to be clicked below.
    typeThenKey("Smoke", Qt::Key_Down);
    EXPECT_EQ(editor->editedRow(), 510);
    typeThenKey("Haze", Qt::Key_Down);
    EXPECT_EQ(editor->editedRow(), 510);
    EXPECT_EQ(texts[510], "Haze") << "the text is kept where the edit cannot move on";
    clickCell(511, 1);
    typeThenKey("Strobe", Qt::Key_Return);
    EXPECT_EQ(editor->editedRow(), 511);
    EXPECT_EQ(texts[509], "Smoke");
    EXPECT_EQ(texts[511], "Strobe");

    // Scrolling stores the open edit and hides it, as does closing the window.
    clickCell(3, 1);
    editor->edit().setText(QStringLiteral("Pan"));
    // The click on row 3 has left the list near its top, so 200 is a real move; a scroll bar set
    // to the value it already has reports no change.
    editor->list().verticalScrollBar()->setValue(200);
    EXPECT_EQ(editor->editedRow(), -1);
    EXPECT_FALSE(editor->edit().isVisible());
    EXPECT_EQ(texts[3], "Pan");
    clickCell(300, 1);
    editor->edit().setText(QStringLiteral("Tilt"));
    editor->reject();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(texts[300], "Tilt");
    // Closing only hid the editor: the same object is shown again, now with no edit open. That is
    // why the Enter below goes to the list and not to the edit.
    editor->onToolTipEditor();
    EXPECT_TRUE(editor->isVisible());
    // Enter without an open edit is OK.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&editor->list(), &enter);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(ToolTipsEditorTest, ClearEmptiesEveryTextOnlyWhenAnsweredYes) {
    // No comes first and leaves "typed" stored in row 7, so the Yes round starts with a text in
    // that row as well as in the first and last ones.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "Yes" : "No");
        texts[0] = "Red";
        texts[511] = "Strobe";
        editor->reload();
        clickCell(7, 1);
        editor->edit().setText(QStringLiteral("typed"));
        messages.answer = answer;
        // Emptied for each round, so the comparison below also proves that one press asks one
        // question.
        messages.asked.clear();
        editor->clearButton().click();
        ASSERT_EQ(messages.asked, std::vector<std::string>{"Tool Tips: Clear all ToolTips?"});
        EXPECT_EQ(messages.lastButtons, MessageButtons::YesNo);
        if (answer == MessageAnswer::Yes) {
            // Row 7 is among the rows checked: the "typed" in its open edit must be dropped with
            // the rest and not stored after the clearing.
            for (int i = 0; i < kDmxChannels; ++i) {
                ASSERT_EQ(texts[static_cast<std::size_t>(i)], "") << i;
            }
            EXPECT_EQ(editor->editedRow(), -1);
            EXPECT_EQ(cell(511, 1), "");
        } else {
            EXPECT_EQ(texts[0], "Red");
            EXPECT_EQ(texts[511], "Strobe");
            EXPECT_EQ(editor->editedRow(), 7) << "No leaves the edit open";
            EXPECT_EQ(editor->edit().text(), "typed");
            // Storing by hand shows that the edit left open still belongs to row 7 and can go on
            // being used.
            editor->storeEdit();
            EXPECT_EQ(texts[7], "typed");
        }
    }
}

// --- Through the main window ------------------------------------------------------------------

class RecordingUrlOpener final : public UrlOpener {
public:
    // The target is recorded even when the launch is made to fail, so a test can compare the error
    // message with the address that was tried.
    bool open(std::string_view target) override {
        opened.emplace_back(target);
        return launches;
    }
    std::vector<std::string> opened;
    bool launches = true;  // false: nothing on the machine can open it
};

// Adds a recording URL opener to the desktop fixture, so that help commands and links leave a list
// of targets instead of starting a browser. The opener is installed outside the fixture object and
// therefore has to be taken out before `urls` is destroyed.
class ToolsMainWindowTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        setUrlOpener(&urls);
    }
    void TearDown() override {
        setUrlOpener(nullptr);
        DesktopFixture::TearDown();
    }

    // A project file of `symptoms` "Beat Detection II (disco)" rows with the given channel names.
    std::string writeProject(const std::string& name, int symptoms,
                             const std::vector<std::pair<int, std::string>>& tips) {
        auto project = std::make_unique<ProjectDocument>();
        for (int r = 0; r < symptoms; ++r) {
            AddSymptom(project->table, r, 1);
        }
        for (const auto& [channel, text] : tips) {
            // Channels are given from 1 to 512 and stored from 0, so channel 512 goes to index
            // 511.
            project->records.toolTips[static_cast<std::size_t>(channel - 1)] = text;
        }
        writeFile(name, SerializeProject(project->table, project->records));
        return file(name);
    }
    // Parses the file's bytes into a fresh document, so a test sees what was really written and
    // not what the window holds in memory.
    std::unique_ptr<ProjectDocument> readProject(const std::string& name) {
        auto project = std::make_unique<ProjectDocument>();
        const std::string bytes = readFile(name);
        ParseProject(bytes, {}, project->table, project->records);
        return project;
    }
    static QString shownText(ToolTipsEditor& editor, int channel) {
        const QAbstractItemModel* model = editor.list().model();
        return model->data(model->index(channel - 1, ToolTipsEditor::kTextColumn)).toString();
    }

    // The menu's item with the caption, which must carry the command id.
    static QAction& item(QMenu* menu, const char* caption, int command) {
        // Looks through the menu's own entries, not into submenus. A wrong command id fails the
        // test but still returns the item. When no caption matches, the failure is recorded and an
        // unconnected action is returned, so the caller's trigger() has a valid object and does
        // nothing.
        for (QAction* action : menu->actions()) {
            if (ItemText(*action) == QLatin1String(caption)) {
                EXPECT_EQ(action->data().toInt(), command) << caption;
                return *action;
            }
        }
        ADD_FAILURE() << "no menu item " << caption;
        static QAction none;
        return none;
    }

    RecordingUrlOpener urls;
};

TEST_F(ToolsMainWindowTest, TheEditorShowsTheReadProjectsNamesAndItsEditsReachTheSavedFile) {
    const std::string show = writeProject("show.tvl", 1, {{1, "Red"}, {512, "Strobe"}});
    MainWindow& w = startWindow(show);
    ToolTipsEditor* editor = w.toolTipsEditor();
    ASSERT_NE(editor, nullptr) << "created while starting";
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(shownText(*editor, 1), "Red");
    EXPECT_EQ(shownText(*editor, 512), "Strobe");
    item(w.windowsMenu(), "Tool Tip Editor", 32847).trigger();
    EXPECT_TRUE(editor->isVisible());

    // openEdit() takes a row, so 4 is channel 5. Return stores "Pan" there and moves the edit on
    // to row 5, which is why the "Tilt" set further down is expected at index 5 of the saved file.
    editor->openEdit(4);
    editor->edit().setText(QStringLiteral("Pan"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&editor->edit(), &enter);
    EXPECT_EQ(w.records().toolTips[4], "Pan");
    ASSERT_NE(w.outputWindow(), nullptr);
    EXPECT_EQ(w.outputWindow()->barTip(4), "Pan") << "the output window names it too";
    // Still open when the project is written: what was typed is saved all the same.
    editor->edit().setText(QStringLiteral("Tilt"));
    // Saving has to store the open edit before it writes the project, or "Tilt" would be missing
    // from the file.
    ASSERT_EQ(w.onSaveProject(), MainWindow::SaveResult::Saved);
    auto saved = readProject("show.tvl");
    EXPECT_EQ(saved->records.toolTips[0], "Red");
    EXPECT_EQ(saved->records.toolTips[4], "Pan");
    EXPECT_EQ(saved->records.toolTips[5], "Tilt");
    EXPECT_EQ(saved->records.toolTips[511], "Strobe");

    // Another project's names replace them in the open editor; a text typed for the project
    // left without saving is not given to the next one.
    editor->openEdit(7);
    editor->edit().setText(QStringLiteral("typed"));
    dialogs.nextOpen = writeProject("other.tvl", 1, {{1, "Dimmer"}});
    messages.answers.push_back(MessageAnswer::No);  // no changes to save
    w.onOpenProject();
    // Stops the test if the project was not changed; the checks after it would otherwise look at
    // the old names.
    ASSERT_EQ(w.projectPath(), file("other.tvl"));
    EXPECT_EQ(shownText(*editor, 1), "Dimmer");
    EXPECT_EQ(editor->editedRow(), -1);
    // Closing stores an edit that is still open. The empty name in row 7 thus shows that neither
    // opening the other project nor this close carried "typed" over.
    editor->onClose();
    EXPECT_EQ(w.records().toolTips[7], "");

    // The names typed last are in "last.tvl" at the end.
    editor->openEdit(9);
    editor->edit().setText(QStringLiteral("Smoke"));
    // Row 9 is still being edited here, so shut-down must take its text before it writes the last
    // project.
    w.shutDown();
    EXPECT_EQ(readProject("last.tvl")->records.toolTips[9], "Smoke");
}

TEST_F(ToolsMainWindowTest, FindDmxChannelListsTheScenesAndChasesThatUseTheChannel) {
    MainWindow& w = startWindow();
    for (int i = 0; i < 6; ++i) {
        add(1);
    }
    {
        // The inner block limits the lock to this set-up; it is released before the commands below
        // read the same table.
        auto guard = w.table().lock();
        // Scene and chase levels are indexed from 0: index 39 is channel 40, and index 15 further
        // down is channel 16.
        guard->row(3).scene[39] = 200;
        guard->row(3).targetName = "front.sc";
        SymptomSlot& chase = guard->row(5);
        chase.params[kModeFlags] = static_cast<float>(kChaseMode);
        // The chase is emptied and then given step 1 with channel index 39 at level 10, so row 5
        // is a hit through its chase.
        chase.chase.makeEmpty();
        chase.chase.times[1] = 1.0f;
        chase.chase.at(39, 1) = 10;
        chase.targetName = "run.ch";
        guard->row(1).scene[15] = 1;
        guard->row(1).targetName = "dim.sc";
    }
    struct Case {
        int entry;          // the list entry chosen, -1: `typed` is typed
        const char* typed;  // nullptr: Cancel
        std::optional<std::string> shown;
        int selectionMark;  // -1: as it was
    };
    // Entry 39 is used in rows 3 and 5: both are listed and the mark ends on the later one. "0x10"
    // is read as hexadecimal 16, which is index 15 in row 1. Entry 0 is used nowhere, so the box
    // says so and the mark stays. "0" and "600" lie outside 1 to 512 and bring no box, and neither
    // does Cancel.
    const Case cases[] = {
        {39, "", "3. Scene: front.sc\n5. Chase: run.ch\n", 5},
        {-1, "0x10", "1. Scene: dim.sc\n", 1},
        {0, "", "Not found.", -1},
        {-1, "0", std::nullopt, -1},
        {-1, "600", std::nullopt, -1},
        {39, nullptr, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " " + (c.typed ? c.typed : "Cancel"));
        // Row 6 was given no target, so a hit shows as a move away from it. It is selected anew
        // because an earlier case may have moved the mark.
        w.selectRows({6});
        messages.shown.clear();
        const bool seen = WithModal<FindDmxChannelDialog>(
            [&] { item(w.configurationMenu(), "Find DMX Channel", 32854).trigger(); },
            [&](FindDmxChannelDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle(), "Find Used DMX Channel");
                EXPECT_EQ(dialog.channelList().count(), 512);
                if (c.entry >= 0) {
                    dialog.channelList().setCurrentIndex(c.entry);
                } else {
                    dialog.channelList().setEditText(QString::fromUtf8(c.typed));
                }
                // For Cancel no button is pressed: WithModal rejects a dialog that is still open
                // when this function returns.
                if (c.typed) {
                    dialog.okButton().click();
                }
            });
        ASSERT_TRUE(seen);
        if (c.shown) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, *c.shown);
            EXPECT_EQ(messages.shown[0].title, "DMX Channel Finding");
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        EXPECT_EQ(w.listView().currentIndex().row(), c.selectionMark < 0 ? 6 : c.selectionMark);
    }
}

TEST_F(ToolsMainWindowTest, AboutShowsTheVersionsAndTheHomepageOfTheSettings) {
    // Written before the window starts, so the settings are in place however early they are read.
    writeFile("settings.ini", "[Web]\nHomepage=\"https://lights.example/\"\n");
    struct Case {
        int symptoms;  // -1: no project read
        const char* projectText;
    };
    // The number in brackets follows the project's symptoms: two rows written give "(2)", and with
    // no project read both the version and the count are zero.
    for (const Case& c :
         {Case{-1, "Project file version: 0.0 (0)"}, Case{2, "Project file version: 1.8 (2)"}}) {
        SCOPED_TRACE(c.projectText);
        MainWindow& w =
            c.symptoms < 0 ? startWindow() : startWindow(writeProject("two.tvl", c.symptoms, {}));
        const bool seen = WithModal<AboutDialog>(
            [&] { item(w.helpMenu(), "About", 32779).trigger(); },
            [&](AboutDialog& about) {
                EXPECT_EQ(about.versionLabel().text(), "DMX Tarvolin version 1.8");
                EXPECT_EQ(about.projectLabel().text(), c.projectText);
                EXPECT_TRUE(about.homepageLink().isLink());
                EXPECT_EQ(about.homepageLink().linkTarget(), "https://lights.example/");
                // A real press and release on the label, so the link's own mouse handling is
                // tested along with the address it passes on.
                click(&about.homepageLink(), Qt::LeftButton);
                about.accept();
            });
        ASSERT_TRUE(seen);
        EXPECT_EQ(urls.opened, std::vector<std::string>{"https://lights.example/"});
        urls.opened.clear();
        // The next round's window is constructed before an assignment would destroy the old one,
        // so this one is removed first to keep the two from overlapping.
        window.reset();
    }
}

TEST_F(ToolsMainWindowTest, HelpOpensThePageBesideTheProgramAndOnlineHelpTheManual) {
    MainWindow& w = startWindow();
    w.show();
    QApplication::processEvents();
    // F1 from another window of the program.
    w.onToolTipEditor();
    // For a real key Qt sends ShortcutOverride ahead of KeyPress, and the test does the same. The
    // check for one opened target then shows that the pair counts as a single request for help.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w.toolTipsEditor(), &override);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w.toolTipsEditor(), &f1);
    ASSERT_EQ(urls.opened.size(), 1u);
    const std::filesystem::path page = urls.opened[0];
    EXPECT_EQ(page.filename(), "aplikace.htm");
    // The page has to exist on disk, not just have the right name.
    EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;

    QAction& online = item(w.helpMenu(), "Online Help", 32844);
    // The first trigger runs without a settings file and gets the built-in address. The file is
    // then written while the window is running, and the second trigger must use it, so the setting
    // cannot be one remembered from the start.
    online.trigger();
    writeFile("settings.ini", "[Web]\nOnlineHelp=\"https://lights.example/manual\"\n");
    online.trigger();
    EXPECT_EQ(urls.opened,
              (std::vector<std::string>{urls.opened[0], "https://tarvolin.example/manual/",
                                        "https://lights.example/manual"}));
}

TEST_F(ToolsMainWindowTest, HelpThatNothingCanOpenSaysSoInABox) {
    MainWindow& w = startWindow();
    // Drops notices from start-up, so the counts below cover the help commands alone.
    messages.shown.clear();
    urls.launches = false;
    w.onHelp();
    // Both sizes are asserted before the first elements are read, since indexing an empty vector
    // is undefined.
    ASSERT_EQ(messages.shown.size(), 1u);
    ASSERT_EQ(urls.opened.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The help page " + urls.opened[0] +
                                          " could not be opened: no program to show it was "
                                          "found (xdg-open).");
    EXPECT_EQ(messages.shown[0].title, "Help");

    w.onOnlineHelp();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              "The online help https://tarvolin.example/manual/ could not "
              "be opened: no program to show it was found (xdg-open).");

    // The recorded messages are kept from above, so a count that stays at 2 means neither command
    // added a box.
    urls.launches = true;
    w.onHelp();
    w.onOnlineHelp();
    EXPECT_EQ(messages.shown.size(), 2u) << "what opens says nothing";
}

}  // namespace
}  // namespace tarvolin::testing
