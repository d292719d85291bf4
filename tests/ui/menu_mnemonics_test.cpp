// Operators drive the show from the keyboard: every menu of the main window and every item of
// it has a mnemonic no other item of its menu has, Alt and a menu's letter opens the menu and the
// item's letter then chooses the item; "Close" still asks while the show runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "scenes/windows/dj_window.h"
#include "scenes/windows/stage_view.h"
#include "scenes/windows/stage_window.h"
#include "ui/graph_window.h"
#include "ui/graph_windows.h"
#include "ui/menu_mnemonics.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"

namespace tarvolin::testing {
namespace {

// Keeps the ampersand of the text, so a fault quotes the item as it was written.
std::string shown(const QAction& action) {
    return action.text().toStdString();
}

// Items without a mnemonic and items sharing one, named with their path; submenus included.
void checkMenu(const QList<QAction*>& actions, const std::string& path,
               std::vector<std::string>& faults) {
    // Maps a key combination to the path of the first item that took it. The map is new for this
    // menu, so the same letter in two menus is no fault.
    std::map<int, std::string> taken;
    for (const QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const std::string where = path + " -> " + shown(*action);
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        // A text with no ampersand, or just a doubled one, gives an empty sequence. A second "&S"
        // beside an earlier one makes emplace() fail and leave the first entry, so the fault can
        // name both items.
        if (mnemonic.isEmpty())
            faults.push_back(where + ": no mnemonic");
        else if (const auto [at, fresh] = taken.emplace(mnemonic[0].toCombined(), where); !fresh)
            faults.push_back(where + ": the mnemonic of " + at->second);
        // The submenu's own letter was counted above with its siblings; its items start a new map.
        if (action->menu())
            checkMenu(action->menu()->actions(), where, faults);
    }
}

class MenuMnemonicsTest : public DesktopFixture {
protected:
    MainWindow& shownWindow() {
        MainWindow& w = startWindow();
        w.show();
        // Qt matches menu shortcuts against the active window, so Alt and a letter would open
        // nothing before this.
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        // Drops what start-up reported, so a test can compare the whole list of messages with its
        // own.
        messages.shown.clear();
        return w;
    }
    // Alt and the menu's letter, as a person types it.
    static QWidget* altWith(QWidget& window, const QAction& menu) {
        // The menu's text must have a mnemonic. The sequence holds Alt and the key together; key()
        // takes the key alone, and Alt is passed as the modifier.
        const QKeySequence mnemonic = QKeySequence::mnemonic(menu.text());
        QTest::keyClick(&window, Qt::Key(mnemonic[0].key()), Qt::AltModifier);
        QApplication::processEvents();
        return QApplication::activePopupWidget();
    }
    static void letter(QWidget& menu, char c) {
        // Qt's key codes for letters are the upper-case characters, so 's' has to become 'S' to be
        // Qt::Key_S.
        QTest::keyClick(&menu, Qt::Key(QChar(c).toUpper().unicode()));
        QApplication::processEvents();
    }
};

TEST_F(MenuMnemonicsTest, EveryMenuAndItemHasAMnemonicOfItsOwn) {
    MainWindow& w = startWindow();
    std::vector<std::string> faults;
    checkMenu(w.menuBar()->actions(), "menu bar", faults);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
    // An empty menu bar would give no faults and pass the check above.
    EXPECT_GE(w.menuBar()->actions().size(), 4);
}

TEST_F(MenuMnemonicsTest, TheSatellitesMenusHaveThemToo) {
    MainWindow& w = startWindow();
    // Has to come before the list, which reads djWindow() once.
    w.onDjButtons();
    const std::vector<QWidget*> satellites{w.graphWindows().openAudioGraph(), w.stageView().open(),
                                           w.djWindow()};
    std::vector<std::string> faults;
    for (QWidget* satellite : satellites) {
        ASSERT_NE(satellite, nullptr);
        const QMenuBar* bar = satellite->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr) << satellite->windowTitle().toStdString();
        checkMenu(bar->actions(), satellite->windowTitle().toStdString(), faults);
    }
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

TEST_F(MenuMnemonicsTest, AltAndTheLetterOpenTheMenuAndTheItemsLetterChoosesIt) {
    MainWindow& w = shownWindow();
    for (QAction* top : w.menuBar()->actions()) {
        SCOPED_TRACE(shown(*top));
        QWidget* popup = altWith(w, *top);
        EXPECT_EQ(popup, top->menu());
        if (!popup)
            continue;
        // QImage::save() does not create folders.
        QDir().mkpath(QStringLiteral("screenshots"));
        popup->grab().toImage().save(
            QStringLiteral("screenshots/menu_%1.png").arg(ItemText(*top).toLower()));
        // A menu left open could still be the active popup on the next turn and be taken for that
        // turn's menu.
        popup->close();
        QApplication::processEvents();
    }

    // Without this start state the check mark below would not show that the letter did it.
    ASSERT_FALSE(w.sceneSettingAction()->isChecked());
    QWidget* windows = altWith(w, *w.windowsMenu()->menuAction());
    ASSERT_EQ(windows, w.windowsMenu());
    letter(*windows, 's');
    EXPECT_TRUE(w.sceneSettingAction()->isChecked()) << "Windows -> Scene Setting not chosen";
    EXPECT_FALSE(w.windowsMenu()->isVisible());
}

TEST_F(MenuMnemonicsTest, CloseFromTheKeyboardStillAsksWhileTheShowRuns) {
    MainWindow& w = shownWindow();
    w.onRun();
    ASSERT_EQ(w.runButton().text(), "Stop");
    QAction* file = w.menuBar()->actions().front();
    QWidget* menu = altWith(w, *file);
    ASSERT_EQ(menu, file->menu());
    // The answer must be ready before the key, because the question comes up while the key is
    // handled.
    messages.answers = {MessageAnswer::No};
    letter(*menu, 'c');
    ASSERT_EQ(messages.texts(),
              std::vector<std::string>{"The show is running. Stop the show and quit?"});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.runButton().text(), "Stop");
}

// Texts that are not the program's own (device names) get a mnemonic of a word that tells them
// apart, and keep an ampersand of their own as text.
TEST(MenuMnemonics, ItemsFromDevicesGetLettersThatTellThemApart) {
    // A QMenu is a widget and needs the application object, which no fixture creates here.
    qtApp();
    QMenu menu;
    for (const char* text : {"Set output channels", "none", "Virtual USB-DMX512 (01)",
                             "Virtual USB-DMX512 (02)", "Virtual USB-DMX512 (03)",
                             "mode 1 - fast (256 ch)", "mode 2 - cont (380 ch)", "Lights & Sound"})
        menu.addAction(LiteralMenuText(QString::fromUtf8(text)));
    menu.addAction(QStringLiteral("&Own"));
    // Comes after the last item is added, since a letter must differ from those of the whole menu,
    // the ready-made "&Own" included.
    AddMissingMnemonics(menu);
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text();
    // "(01)" takes 0, so the next two devices fall to 2 and 3. "mode 1" can still have 1, but for
    // "mode 2" the 2 is gone and the c of "cont" is used.
    EXPECT_EQ(texts, (QStringList{"&Set output channels", "&none", "Virtual USB-DMX512 (&01)",
                                  "Virtual USB-DMX512 (0&2)", "Virtual USB-DMX512 (0&3)",
                                  "mode &1 - fast (256 ch)", "mode 2 - &cont (380 ch)",
                                  "&Lights && Sound", "&Own"}));
    std::vector<std::string> faults;
    checkMenu(menu.actions(), "menu", faults);
    // The message is evaluated on failure alone, so front() is not called on an empty vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
}

}  // namespace
}  // namespace tarvolin::testing
