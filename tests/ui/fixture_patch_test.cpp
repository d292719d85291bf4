// The patch in the desktop program: the scene window's fixture mode with its 16 fixture buttons,
// the Fixture Setting (with fixtures from the installed library), the DIP switch control and the
// "Dip Switch" window of the Configuration menu.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/url_opener.h"
#include "scenes/fixture_library.h"
#include "scenes/fixture_patch.h"
#include "scenes/scene_files.h"
#include "scenes/windows/address_list.h"
#include "scenes/windows/dip_switch.h"
#include "scenes/windows/dip_switch_dialog.h"
#include "scenes/windows/fixture_library_dialog.h"
#include "scenes/windows/fixture_panel.h"
#include "scenes/windows/fixture_setting_dialog.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/track_generator.h"
#include "ui/dmx_output_window.h"
#include "ui/level_bar.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/modal_dialogs.h"
#include "ui/support/qt_app.h"
#include "ui/tool_tips_editor.h"

namespace tarvolin::testing {
namespace {

// A left click at `x`, `y` of the widget, delivered at once.
void clickAt(QWidget& widget, double x, double y) {
    // The event carries the position both in the widget's coordinates and on the screen, so the
    // second is derived from the first.
    const QPointF local(x, y);
    const QPointF global = widget.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    // On release the left button is named as the cause but is no longer among the buttons held
    // down, as in a real click.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// A click on switch `k` (1..9) of a control at its reference size.
void clickSwitch(DipSwitch& dip, int k) {
    // Each switch is 10 wide and the first begins at x = 30, so the click lands in the middle:
    // switch 1 at 35, switch 9 at 115. The control must have its reference size, or another switch
    // is hit.
    clickAt(dip, 30 + 10 * (k - 1) + 5, 30);
}

// Pictures of the new windows beside the test program, for a person to look at.
void saveScreenshot(QWidget& widget, const char* name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The result of saving is not checked, so a folder that cannot be written does not fail a
    // test.
    widget.grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) +
                       QStringLiteral(".png"));
}

// Builds the record a test expects. Both addresses are inclusive, so 17 to 24 means 8 channels,
// and fields not set here keep their defaults.
FixtureRecord Fixture(int first, int last, const char* name) {
    FixtureRecord fixture;
    fixture.firstAddress = first;
    fixture.lastAddress = last;
    fixture.name = name;
    return fixture;
}

// --- The DIP switch control ---------------------------------------------------------------------

TEST(DipSwitchControl, ClicksFlipTheSwitchUnderThemWhateverTheControlsSize) {
    // Qt needs the application object before the first widget is made.
    qtApp();
    DipSwitch dip;
    dip.resize(DipSwitch::kReferenceWidth, DipSwitch::kReferenceHeight);
    std::vector<int> sent;
    QObject::connect(&dip, &DipSwitch::addressClicked,
                     [&](int address) { sent.push_back(address); });

    struct Case {
        double x, y;
        int address;  // after the click, on a control showing 0 before it
    };
    // The cases walk along the edges of the switches: x from 30 to just below 120, y from 19 to
    // just below 45. Switch k is worth 2 to the power k - 1, so x = 50 hits the third switch and
    // gives 4, and x = 110 the ninth and gives 256. Positions at 29 or 120 across, or 18 or 45
    // down, miss.
    for (const Case& c :
         {Case{30, 19, 1}, Case{39.9, 44.9, 1}, Case{110, 30, 256}, Case{119, 30, 256},
          Case{50, 25, 4}, Case{29, 30, 0}, Case{60, 18, 0}, Case{60, 45, 0}, Case{120, 30, 0}}) {
        dip.setValue(0);
        // Cleared after the value is set back, so only signals caused by the click are compared. A
        // click that misses must send none.
        sent.clear();
        clickAt(dip, c.x, c.y);
        EXPECT_EQ(dip.value(), c.address) << c.x << "," << c.y;
        EXPECT_EQ(sent, c.address ? std::vector<int>{c.address} : std::vector<int>{})
            << c.x << "," << c.y;
    }

    // Twice the size, twice the distances.
    dip.resize(2 * DipSwitch::kReferenceWidth, 2 * DipSwitch::kReferenceHeight);
    dip.setValue(0);
    clickAt(dip, 60, 50);
    EXPECT_EQ(dip.value(), 1);
    // At double size 220 corresponds to 110, the ninth switch, which adds 256 to the 1 already
    // set. The same click again takes it away.
    clickAt(dip, 220, 50);
    EXPECT_EQ(dip.value(), 257);
    clickAt(dip, 220, 50);
    EXPECT_EQ(dip.value(), 1);
}

TEST(DipSwitchControl, AddressesOf512AndAboveShowAllNineOn) {
    qtApp();
    DipSwitch dip;
    for (int address : {511, 512, 600}) {
        dip.setValue(address);
        // Nine switches can show at most 1 + 2 + 4 and so on up to 256, which is 511. Larger
        // addresses are held at that value instead of losing their upper bits, which would show
        // 512 as 0.
        EXPECT_EQ(dip.value(), 511) << address;
        for (int k = 1; k <= 9; ++k)
            EXPECT_TRUE(dip.isOn(k)) << address << " switch " << k;
    }
    // Going back to a smaller address must also turn switches off: 256 leaves just the ninth one
    // on.
    dip.setValue(256);
    EXPECT_TRUE(dip.isOn(9));
    EXPECT_FALSE(dip.isOn(1));
}

// --- The "Dip Switch" window --------------------------------------------------------------------

class RecordingUrlOpener final : public UrlOpener {
public:
    // Keeps a copy of the target, since a string view does not own its text, and reports success
    // without opening a browser.
    bool open(std::string_view target) override {
        opened.emplace_back(target);
        return true;
    }
    std::vector<std::string> opened;
};

TEST(DipSwitchWindow, ListAndSwitchesFollowEachOther) {
    qtApp();
    DipSwitchDialog dialog(QStringLiteral("https://tarvolin.example/"));
    DipSwitch& dip = dialog.dipSwitch();
    // clickSwitch() works with reference coordinates, so the control is given that size first.
    dip.resize(DipSwitch::kReferenceWidth, DipSwitch::kReferenceHeight);
    EXPECT_EQ(dialog.windowTitle(), "Dip Switch");
    EXPECT_EQ(dialog.addressList().currentText(), "1");
    EXPECT_EQ(dip.value(), 1);

    // Switch 3 adds 4 to the address 1 shown at the start, giving 5. The list begins at address 1,
    // so address 5 is at index 4.
    clickSwitch(dip, 3);
    EXPECT_EQ(dip.value(), 5);
    EXPECT_EQ(dialog.addressList().currentIndex(), 4);
    EXPECT_EQ(dialog.addressList().currentText(), "5");

    dialog.addressList().setCurrentIndex(299);
    EXPECT_EQ(dip.value(), 300);
    // Typed text is followed too, not just a choice from the list: 0x10 is read as hexadecimal 16,
    // and 600 ends at 511 as on the control itself.
    dialog.addressList().setEditText(QStringLiteral("0x10"));
    EXPECT_EQ(dip.value(), 16);
    dialog.addressList().setEditText(QStringLiteral("600"));
    EXPECT_EQ(dip.value(), 511);

    // All OFF is no address: the list has nothing selected.
    dialog.addressList().setCurrentIndex(0);
    clickSwitch(dip, 1);
    EXPECT_EQ(dip.value(), 0);
    EXPECT_EQ(dialog.addressList().currentIndex(), -1);
    EXPECT_EQ(dialog.addressList().currentText(), "");
}

// Runs the patch through the real main window, with the home folder, the current folder and the
// URL opener replaced for the length of a test. Fixture numbers in the helpers run from 1 to 16 as
// on the buttons, while the records are indexed from 0, so button(3) belongs to fixtures()[2].
class PatchMainWindowTest : public DesktopFixture {
protected:
    // The folders, the fixture definitions and the URL opener are all in place before the window
    // starts, so nothing it does from its start on can reach the user's own.
    void SetUp() override {
        DesktopFixture::SetUp();
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // The user's own fixture folder holds the test's definitions.
        const char* home = std::getenv("HOME");
        // Copied into a string because setenv() may invalidate the pointer from getenv(). An empty
        // optional records that HOME was not set at all, which differs from an empty value.
        previousHome = home ? std::optional<std::string>(home) : std::nullopt;
        setenv("HOME", folder.c_str(), 1);
        const std::filesystem::path definitions =
            std::filesystem::path(TARVOLIN_SOURCE_DIR) / "tests/scenes/data/fixtures";
        // The parent folder has to exist first, since the recursive copy creates just the last
        // folder of its target path.
        std::filesystem::create_directories(folder + "/.qlcplus");
        std::filesystem::copy(definitions, folder + "/.qlcplus/fixtures",
                              std::filesystem::copy_options::recursive);
        setUrlOpener(&urls);
        startWindow();
        messages.shown.clear();
    }
    void TearDown() override {
        // The opener is a member of this test object, so the global pointer to it is dropped
        // before the object goes away.
        setUrlOpener(nullptr);
        if (previousHome)
            setenv("HOME", previousHome->c_str(), 1);
        else
            unsetenv("HOME");
        DesktopFixture::TearDown();
        std::filesystem::current_path(previousFolder);
    }

    // Goes through the menu action each time, also from button(). Tests keep the returned
    // reference and the fixture mode across such calls, so triggering the action again must bring
    // back the same window unchanged.
    SceneWindow& sceneWindow() {
        window->sceneSettingAction()->trigger();
        return *window->sceneWindow();
    }
    // The live records of the window, not a copy: tests both prepare fixtures through this
    // reference and read back what the dialogs stored.
    FixtureRecords& fixtures() { return window->records().fixtures; }
    FixtureButton& button(int fixture) { return sceneWindow().fixturePanel()->button(fixture - 1); }
    // Finds an item by its command number, so a changed caption shows up as a failed text check
    // and not as a missing item. Returns null when no item has the number.
    QAction* menuItem(QMenu* menu, int command) {
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == command)
                return action;
        }
        return nullptr;
    }
    // Opens the Fixture Setting of `fixture` (1..16) with a right click and lets `answer` work.
    bool withSetting(int fixture, const std::function<void(FixtureSettingDialog&)>& answer) {
        // The click does not return while the modal dialog is open, so the answer is run from
        // within it. The result tells whether the dialog appeared; without checking it,
        // expectations inside the answer could be skipped unnoticed.
        return WithModal<FixtureSettingDialog>([&] { click(&button(fixture), Qt::RightButton); },
                                               answer);
    }

    std::filesystem::path previousFolder;
    std::optional<std::string> previousHome;
    RecordingUrlOpener urls;
};

TEST_F(PatchMainWindowTest, DipSwitchMenuItemOpensTheWindowWhosePictureOpensTheHomepage) {
    QAction* item = menuItem(window->configurationMenu(), 32849);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ItemText(*item), "Dip Switch");
    const bool seen = WithModal<DipSwitchDialog>([&] { item->trigger(); },
                                                 [&](DipSwitchDialog& d) {
                                                     EXPECT_TRUE(d.isModal());
                                                     EXPECT_EQ(d.addressList().currentText(), "1");
                                                     saveScreenshot(d, "dip_switch_window");
                                                     d.picture().click();
                                                 });
    EXPECT_TRUE(seen);
    // Exactly one address was opened, and it is the homepage the main window passes to the dialog.
    EXPECT_EQ(urls.opened, std::vector<std::string>{"https://tarvolin.example/"});
}

TEST_F(PatchMainWindowTest, PatchEntersFixtureModeWithTheButtonsAndLoadingASceneLeavesIt) {
    // Fixture 3 is given an address before the scene window opens. Its button then shows the name
    // with the first address, while fixture 1, still without one, shows a numbered default text.
    fixtures()[2] = Fixture(17, 24, "Spot");
    SceneWindow& scene = sceneWindow();
    ASSERT_TRUE(scene.patchButton().isEnabled());
    scene.patchButton().click();
    EXPECT_TRUE(scene.fixtureMode());
    EXPECT_TRUE(scene.patchButton().isChecked());
    EXPECT_EQ(scene.faderGroup().title(), "Faders for Fixtures");
    ASSERT_NE(scene.fixturePanel(), nullptr);
    EXPECT_TRUE(scene.fixturePanel()->isVisible());
    EXPECT_EQ(button(1).text(), "Fixtures 1");
    EXPECT_EQ(button(3).text(), "Spot (17)");
    EXPECT_FALSE(button(3).font().bold());

    // A left click on a fixture that has an address selects it and opens no dialog. The selection
    // is kept in the record, and the bold font and the checked state follow it.
    click(&button(3), Qt::LeftButton);
    EXPECT_EQ(fixtures()[2].selected, 1);
    EXPECT_TRUE(button(3).font().bold());
    EXPECT_TRUE(button(3).isChecked());
    saveScreenshot(scene, "scene_window_fixture_mode");

    SceneData stored{};
    stored[0] = 9;
    ASSERT_TRUE(SaveScene(file("Look.sc"), stored));
    scene.sceneName().setText(QStringLiteral("Look"));
    // The button has no accessor here, so it is found by its caption, with the mnemonic mark
    // removed before comparing.
    for (QPushButton* b : scene.findChildren<QPushButton*>()) {
        if (WithoutMnemonic(b->text()) == "Load Scene")
            b->click();
    }
    EXPECT_FALSE(scene.fixtureMode());
    EXPECT_FALSE(scene.patchButton().isChecked());
    EXPECT_EQ(scene.faderGroup().title(), "Direct DMX512 Faders");
    EXPECT_FALSE(scene.fixturePanel()->isVisible());
    EXPECT_EQ(scene.scene()[0], 9);
    // Fixture mode enables just the faders its selected fixtures use, so leaving it has to enable
    // all of them again.
    for (int i = 0; i < SceneWindow::kFaders; ++i)
        EXPECT_TRUE(scene.fader(i).isEnabled()) << i;
}

TEST_F(PatchMainWindowTest, NewFixtureTakesItsDefaultsFromTheOneBefore) {
    fixtures()[2] = Fixture(17, 24, "Spot");
    sceneWindow().onPatch();
    // The offer continues where fixture 3 ends: first address 24 + 1 = 25, the same count of 24 -
    // 17 + 1 = 8 channels and the same name.
    const bool seen = withSetting(4, [](FixtureSettingDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Fixture Setting");
        EXPECT_EQ(d.addressList().currentText(), "25");
        EXPECT_EQ(d.channelList().currentText(), "8");
        EXPECT_EQ(d.nameEdit().text(), "Spot");
        EXPECT_EQ(d.dipSwitch().value(), 25);
        saveScreenshot(d, "fixture_setting");
        d.accept();
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(fixtures()[3], Fixture(25, 32, "Spot"));
    EXPECT_EQ(button(4).text(), "Spot (25)");

    // A left click on a fixture without an address opens its setting too; the offered
    // defaults stay when it is cancelled.
    EXPECT_TRUE(WithModal<FixtureSettingDialog>([&] { click(&button(5), Qt::LeftButton); },
                                                [](FixtureSettingDialog& d) { d.reject(); }));
    // Derived from fixture 4, which ends at 32: 33 is the next address and 33 + 8 - 1 = 40 the
    // last. The record holds these values although the dialog was cancelled, but the fixture is
    // not selected.
    EXPECT_EQ(fixtures()[4], Fixture(33, 40, "Spot"));
    EXPECT_EQ(fixtures()[4].selected, 0);
}

TEST_F(PatchMainWindowTest, SettingRefusesBadAddressesAndWarnsOnceAboutFixturesPast512) {
    sceneWindow().onPatch();
    fixtures()[0] = Fixture(1, 8, "Par");
    const bool seen = withSetting(1, [&](FixtureSettingDialog& d) {
        // Address 0 is refused outright: accept() shows the message and leaves the dialog open for
        // a correction.
        d.addressList().setEditText(QStringLiteral("0"));
        d.accept();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "First select DMX address.");
        EXPECT_EQ(messages.shown[0].title, "Patch Setting");

        d.addressList().setEditText(QStringLiteral("0x10"));
        EXPECT_EQ(d.dipSwitch().value(), 16);
        d.addressList().setEditText(QStringLiteral("510"));
        // Index 7 is a count of 8, so the fixture would end at 510 + 8 - 1 = 517, past the last
        // DMX channel 512.
        d.channelList().setCurrentIndex(7);
        d.accept();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[1].text, "Fixtures DMX channels are out of range");
        EXPECT_EQ(messages.shown[1].title, "Patch Setting");
        EXPECT_EQ(fixtures()[0], Fixture(1, 8, "Par")) << "nothing stored yet";

        // The same values accepted a second time go through: the range message is a warning given
        // once, and the record then keeps the 517.
        d.accept();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(fixtures()[0], Fixture(510, 517, "Par"));

    // A typed hexadecimal address is read as such; Clear gives "Fixtures" at 1 with 8 channels.
    withSetting(2, [](FixtureSettingDialog& d) {
        d.clear();
        EXPECT_EQ(d.nameEdit().text(), "Fixtures");
        EXPECT_EQ(d.channelList().currentText(), "8");
        EXPECT_EQ(d.dipSwitch().value(), 1);
        // The switches of a device in hand can be copied with the mouse.
        d.dipSwitch().resize(DipSwitch::kReferenceWidth, DipSwitch::kReferenceHeight);
        // Clear left address 1, and switch 5 is worth 16, so the list follows to 17.
        clickSwitch(d.dipSwitch(), 5);
        EXPECT_EQ(d.addressList().currentText(), "17");
        d.addressList().setEditText(QStringLiteral("0x10"));
        d.nameEdit().setText(QStringLiteral("Wash/Left"));
        d.accept();
    });
    // 0x10 is 16, and with 8 channels the last address is 23. The slash typed in the name is
    // stored as a space.
    EXPECT_EQ(fixtures()[1], Fixture(16, 23, "Wash Left"));
}

TEST_F(PatchMainWindowTest, FadersDriveEverySelectedFixtureUpToTheLargestCount) {
    fixtures()[0] = Fixture(1, 8, "Head");
    fixtures()[1] = Fixture(9, 12, "Par");
    // Names are indexed by DMX channel from 0, so entries 0 and 2 belong to the head at address 1
    // and entry 8 is the first channel of the par at address 9.
    window->records().toolTips[0] = "Pan";
    window->records().toolTips[2] = "Dimmer";
    window->records().toolTips[8] = "Red";
    SceneWindow& scene = sceneWindow();
    scene.onPatch();
    click(&button(1), Qt::LeftButton);
    click(&button(2), Qt::LeftButton);

    // The fader position runs opposite to the level, so the position is 255 minus the wanted
    // value.
    scene.setFaderPosition(2, 255 - 100);  // fader 3 to 100
    // The third fader writes the third channel of each selected fixture: index 0 + 2 for the head
    // and 8 + 2 for the par. Index 18 lies in neither and stays zero.
    EXPECT_EQ(scene.scene()[2], 100);
    EXPECT_EQ(scene.scene()[10], 100);
    EXPECT_EQ(scene.scene()[18], 0);
    scene.faderEdit(4).setText(QStringLiteral("0x10"));
    // Setting the text from code does not emit textEdited, which Qt sends only for typing, so the
    // signal is emitted by hand.
    emit scene.faderEdit(4).textEdited(scene.faderEdit(4).text());
    EXPECT_EQ(scene.scene()[4], 16);
    // The fifth channel of the par would be index 8 + 4 = 12, but the par ends at index 11.
    // Writing there would change a channel that belongs to no selected fixture.
    EXPECT_EQ(scene.scene()[12], 0) << "fixture 2 has 4 channels";

    // The largest count among the selected fixtures decides, so the head's 8 channels keep faders
    // enabled that the par cannot use.
    for (int i = 0; i < SceneWindow::kFaders; ++i)
        EXPECT_EQ(scene.fader(i).isEnabled(), i < 8) << "fader " << i + 1;
    // The lowest selected fixture names the faders.
    EXPECT_EQ(scene.fader(0).toolTip(), "Pan");
    EXPECT_EQ(scene.fader(2).toolTip(), "Dimmer");

    click(&button(1), Qt::LeftButton);  // fixture 1 unselected: fixture 2 alone
    EXPECT_FALSE(button(1).font().bold());
    for (int i = 0; i < SceneWindow::kFaders; ++i)
        EXPECT_EQ(scene.fader(i).isEnabled(), i < 4) << "fader " << i + 1;
    EXPECT_EQ(scene.fader(0).toolTip(), "Red");

    // A block beyond the largest fixture has no fader to drive.
    scene.setBlock(1);
    for (int i = 0; i < SceneWindow::kFaders; ++i)
        EXPECT_FALSE(scene.fader(i).isEnabled()) << "fader " << i + 1;
}

TEST_F(PatchMainWindowTest, FixturesFromTheLibraryNameTheirChannelsAndBringPanAndTilt) {
    // The output window is opened before anything is patched, so the names from the library must
    // reach a window that already exists.
    window->onOutputWindow();
    SceneWindow& scene = sceneWindow();
    scene.onPatch();
    // Patches one fixture as an operator does: open its setting, choose a mode in the library,
    // type the address, accept. The library dialog runs inside the setting dialog, so the outer
    // answer goes on only after the inner one has closed.
    const auto pick = [&](int fixture, const char* search, const char* model, const char* mode,
                          const char* address) {
        return withSetting(fixture, [&](FixtureSettingDialog& d) {
            const bool picked = WithModal<FixtureLibraryDialog>(
                [&] { d.libraryButton().click(); },
                [&](FixtureLibraryDialog& library) {
                    library.searchField().setText(QString::fromLatin1(search));
                    EXPECT_TRUE(
                        library.selectMode(QString::fromLatin1(model), QString::fromLatin1(mode)));
                    if (fixture == 1)
                        saveScreenshot(library, "fixture_library");
                    library.accept();
                });
            EXPECT_TRUE(picked);
            // The chosen model becomes the fixture's name in the dialog, and the number of
            // channels comes with the mode, so just the address is left to type.
            EXPECT_EQ(d.nameEdit().text(), QString::fromLatin1(model));
            d.addressList().setEditText(QString::fromLatin1(address));
            d.accept();
        });
    };
    ASSERT_TRUE(pick(1, "testlight head", "Head 8", "8 Channel", "1"));
    ASSERT_TRUE(pick(2, "par rgbw", "Par RGBW", "4 Channel", "9"));
    ASSERT_TRUE(pick(3, "par rgbw", "Par RGBW", "4 Channel", "13"));

    EXPECT_EQ(fixtures()[0], Fixture(1, 8, "Head 8"));
    EXPECT_EQ(fixtures()[1], Fixture(9, 12, "Par RGBW"));
    EXPECT_EQ(fixtures()[2], Fixture(13, 16, "Par RGBW"));
    const ToolTipTexts& names = window->records().toolTips;
    // A channel's name is stored at its DMX address less one: entry 7 is the head's eighth
    // channel, entry 8 the first of the par at 9 and entry 15 the last of the par at 13.
    EXPECT_EQ(names[0], "Pan");
    EXPECT_EQ(names[7], "Tilt Fine");
    EXPECT_EQ(names[8], "Red");
    EXPECT_EQ(names[15], "White");
    // The track generator's axis sets know the head without further setup.
    const AxisChannelSets& axis = window->records().axis;
    // All channels are checked, not just the two expected ones: channel 1 alone may be in the X
    // set and channel 2 alone in the Y set. The fine channels of the head and the colours of the
    // pars must stay out.
    for (int i = 0; i < kDmxChannels; ++i) {
        EXPECT_EQ(axis.axisX[static_cast<std::size_t>(i)] != 0, i == 0) << "channel " << i + 1;
        EXPECT_EQ(axis.axisY[static_cast<std::size_t>(i)] != 0, i == 1) << "channel " << i + 1;
    }
    // The names are on the output bars and in the tool tip editor at once.
    ASSERT_NE(window->outputWindow(), nullptr);
    EXPECT_EQ(window->outputWindow()->barTip(0), "Pan");
    // Bar 12 is channel 13, the first channel of the second par.
    EXPECT_EQ(window->outputWindow()->barTip(12), "Red");

    // Each fixture is then driven by the fixture faders, named from the library.
    click(&button(1), Qt::LeftButton);
    EXPECT_EQ(scene.fader(0).toolTip(), "Pan");
    EXPECT_EQ(scene.fader(6).toolTip(), "Pan Fine");
    scene.setFaderPosition(0, 255 - 128);
    EXPECT_EQ(scene.scene()[0], 128);
    // A second click on the same button takes the head out of the selection, so the pars alone
    // decide the names and the enabled faders below.
    click(&button(1), Qt::LeftButton);
    click(&button(2), Qt::LeftButton);
    click(&button(3), Qt::LeftButton);
    EXPECT_EQ(scene.fader(0).toolTip(), "Red");
    scene.setFaderPosition(3, 255 - 200);  // white of both pars
    // The fourth channel of each par is index 8 + 3 = 11 and 12 + 3 = 15.
    EXPECT_EQ(scene.scene()[11], 200);
    EXPECT_EQ(scene.scene()[15], 200);
    EXPECT_EQ(scene.scene()[3], 0) << "the head is no longer selected";
    for (int i = 0; i < SceneWindow::kFaders; ++i)
        EXPECT_EQ(scene.fader(i).isEnabled(), i < 4) << "fader " << i + 1;
}

TEST_F(PatchMainWindowTest, CancelledLibraryFixtureChangesNoName) {
    sceneWindow().onPatch();
    window->records().toolTips[0] = "Mine";
    withSetting(1, [&](FixtureSettingDialog& d) {
        WithModal<FixtureLibraryDialog>([&] { d.libraryButton().click(); },
                                        [&](FixtureLibraryDialog& library) {
                                            library.searchField().setText("head 8");
                                            library.selectMode("Head 8", "8 Channel");
                                            // The library dialog is accepted, but the setting that
                                            // opened it is then rejected. Names and axis channels
                                            // may be written only when the setting itself is
                                            // accepted, so the operator's own name survives.
                                            library.accept();
                                        });
        d.addressList().setEditText(QStringLiteral("1"));
        d.reject();
    });
    EXPECT_EQ(window->records().toolTips[0], "Mine");
    EXPECT_EQ(window->records().axis, AxisChannelSets{});
    // A first address of -1 marks a fixture without an address, so the cancelled setting has left
    // the record unpatched.
    EXPECT_EQ(fixtures()[0].firstAddress, -1);
}

// The operator's evening with the library lighting users have installed: an 8-channel moving
// head and two RGB pars, picked from the real definitions.
TEST_F(PatchMainWindowTest, InstalledLibrarysMovingHeadAndParsArePatchedAndDriven) {
    if (!std::filesystem::is_directory(kSystemFixtureFolder))
        GTEST_SKIP() << "package qlcplus-data is not installed";
    // Takes the messages written while loading, which this test does not look at.
    std::ostringstream ignored;
    const FixtureLibrary library = FixtureLibrary::Load({kSystemFixtureFolder}, ignored);
    // Returns the first mode with the wanted type, channel count and test, or two null pointers.
    // The pointers lead into the library object above, which therefore has to live until the end
    // of the test.
    const auto findMode = [&](const char* type, std::size_t channels,
                              const std::function<bool(const FixtureMode&)>& fits)
        -> std::pair<const FixtureDefinition*, const FixtureMode*> {
        for (const FixtureDefinition& definition : library.definitions()) {
            if (definition.type != type)
                continue;
            for (const FixtureMode& mode : definition.modes) {
                if (mode.channels.size() == channels && fits(mode))
                    return {&definition, &mode};
            }
        }
        return {nullptr, nullptr};
    };
    // Pan must be the first channel, because the checks below expect it at index 0, but tilt may
    // be anywhere in the mode.
    const auto [head, headMode] = findMode("Moving Head", 8, [](const FixtureMode& mode) {
        return mode.channels[0].axis == ChannelAxis::Pan &&
               std::any_of(mode.channels.begin(), mode.channels.end(),
                           [](const FixtureChannel& c) { return c.axis == ChannelAxis::Tilt; });
    });
    const auto [par, parMode] = findMode(
        "Color Changer", 3, [](const FixtureMode& mode) { return mode.channels[0].name == "Red"; });
    // These stop the test before the pointers are used, in case the installed definitions hold no
    // fitting fixture.
    ASSERT_NE(head, nullptr);
    ASSERT_NE(par, nullptr);

    SceneWindow& scene = sceneWindow();
    scene.onPatch();
    const auto pick = [&](int fixture, const FixtureDefinition& definition, const FixtureMode& mode,
                          const char* address) {
        return withSetting(fixture, [&](FixtureSettingDialog& d) {
            WithModal<FixtureLibraryDialog>(
                [&] { d.libraryButton().click(); },
                [&](FixtureLibraryDialog& dialog) {
                    // Searching for manufacturer and model together narrows the list to the
                    // definition found above, as several makers may use the same model name.
                    dialog.searchField().setText(
                        QString::fromStdString(definition.manufacturer + " " + definition.model));
                    EXPECT_TRUE(dialog.selectMode(QString::fromStdString(definition.model),
                                                  QString::fromStdString(mode.name)));
                    dialog.accept();
                });
            d.addressList().setEditText(QString::fromLatin1(address));
            d.accept();
        });
    };
    ASSERT_TRUE(pick(1, *head, *headMode, "1"));
    ASSERT_TRUE(pick(2, *par, *parMode, "9"));
    ASSERT_TRUE(pick(3, *par, *parMode, "12"));
    std::cout << "patched " << head->manufacturer << " " << head->model << " (" << headMode->name
              << ") and twice " << par->manufacturer << " " << par->model << " (" << parMode->name
              << ")\n";

    EXPECT_EQ(FixtureChannelCount(fixtures()[0]), 8);
    // The three channels of the mode give the last addresses: 9 + 3 - 1 = 11 and 12 + 3 - 1 = 14.
    EXPECT_EQ(fixtures()[1], Fixture(9, 11, par->model.c_str()));
    EXPECT_EQ(fixtures()[2], Fixture(12, 14, par->model.c_str()));
    const AxisChannelSets& axis = window->records().axis;
    EXPECT_EQ(axis.axisX[0], 1);
    // Counting over the whole set shows that the head brought one pan channel and the two pars
    // none.
    EXPECT_EQ(std::count(axis.axisX.begin(), axis.axisX.end(), 1), 1);
    EXPECT_EQ(std::count(axis.axisY.begin(), axis.axisY.end(), 1), 1);
    EXPECT_EQ(window->records().toolTips[8], "Red");
    EXPECT_EQ(window->records().toolTips[11], "Red");

    // The track generator writes the head's pan and tilt without asking which they are.
    scene.onTrack();
    ASSERT_NE(scene.trackGenerator(), nullptr);
    TrackGenerator& track = *scene.trackGenerator();
    // Cleared just before writing, so an empty list afterwards means the track was written without
    // any question.
    messages.shown.clear();
    ASSERT_TRUE(track.writeTrack());
    EXPECT_TRUE(messages.shown.empty());
    // Where tilt sits depends on the head that was found, so its index is looked up in the Y set
    // and not assumed.
    const int tilt =
        static_cast<int>(std::find(axis.axisY.begin(), axis.axisY.end(), 1) - axis.axisY.begin());
    // Steps of the chase count from 1 and points of the path from 0, so the first step holds point
    // 0, with x on the pan channel and y on the tilt channel.
    EXPECT_EQ(scene.chase().at(0, 1), track.path().point(0).x);
    EXPECT_EQ(scene.chase().at(tilt, 1), track.path().point(0).y);
    track.hide();

    click(&button(2), Qt::LeftButton);
    click(&button(3), Qt::LeftButton);
    EXPECT_EQ(scene.fader(0).toolTip(), "Red");
    // Position 0 is full level. The first channel of each par, index 8 and index 11, must both
    // reach 255, while the unselected head stays at zero.
    scene.setFaderPosition(0, 255 - 255);
    EXPECT_EQ(scene.scene()[8], 255);
    EXPECT_EQ(scene.scene()[11], 255);
    EXPECT_EQ(scene.scene()[0], 0);
    for (int i = 0; i < SceneWindow::kFaders; ++i)
        EXPECT_EQ(scene.fader(i).isEnabled(), i < 3) << "fader " << i + 1;
}

}  // namespace
}  // namespace tarvolin::testing
