// The monitoring windows: the DMX512 Output window's bars, pages and channel tips, the Debug Info
// window's rows, and where the Info Bar and the output window come back after a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>

#include "audio/debug_info.h"
#include "engine/processing_tick.h"
#include "persistence/settings_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "scenes/windows/scene_window.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "ui/channel_number_strip.h"
#include "ui/debug_info_window.h"
#include "ui/desktop_runtime.h"
#include "ui/dmx_output_window.h"
#include "ui/info_bar.h"
#include "ui/level_bar.h"
#include "ui/level_bar_row.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"

namespace tarvolin {
namespace {

// Gives a test its own temporary folder and settings path, for windows created without a main
// window.
class MonitoringWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must precede the first widget a test creates.
        testing::qtApp();
        char pattern[] = "/tmp/tarvolin-monitor-XXXXXX";
        // mkdtemp() writes the real name over the X's, so the pattern is a writable array and is
        // read afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        settingsPath = SettingsFile::PathIn(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        // With an error code the removal reports a failure instead of throwing out of TearDown.
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::string settingsPath;
};

TEST_F(MonitoringWindowsTest, OutputBarsShowTheirChannelsAndKeepLowValuesVisible) {
    DmxOutputWindow window("");
    // A channel that is on shows at least 4, so 1 to 3 are raised; 0 stays 0 and values from 4 up
    // are unchanged.
    const struct {
        int value;
        int shown;
    } cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 5}, {128, 128}, {255, 255}};
    DmxUniverse frame{};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        frame[i] = static_cast<std::uint8_t>(cases[i].value);
    }
    frame[64] = 99;  // channel 65 is on the next page
    window.refreshOutputBars(frame);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(window.barValue(static_cast<int>(i)), cases[i].shown)
            << "channel value " << cases[i].value;
    }
    // Bar 63 is channel 64, the last of the first page. It is off, so neither the minimum of 4 nor
    // the 99 of channel 65 may appear in it.
    EXPECT_EQ(window.barValue(63), 0);
}

TEST_F(MonitoringWindowsTest, PagesRunFrom1To512AndStopAtBothEnds) {
    // Indexes count channels from 0. A page has 64 bars, so 448 = 7 * 64 is the first channel of
    // the eighth and last page and 511 is its last. Declared before the window that gets its
    // address, it is destroyed after it.
    ToolTipTexts tips;
    tips[0] = "Dimmer 1";
    tips[448] = "Spot 1 pan";
    tips[511] = "Haze";
    DmxOutputWindow window("", &tips);
    window.openWindow();
    DmxUniverse frame{};
    frame[0] = 10;
    frame[448] = 100;  // channel 449
    frame[511] = 2;    // channel 512
    window.refreshOutputBars(frame);
    EXPECT_EQ(window.barTip(0), "Dimmer 1");
    const LevelBarRow& bars = window.bars();
    // The hint is asked for with the widget, as a style may answer differently for different
    // widgets.
    EXPECT_EQ(bars.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &bars), 200);
    // The bars are one widget: the tip shown is the one of the bar under the mouse.
    auto tipAt = [&](int bar) {
        const QPoint at = bars.cellRect(bar).center();
        // Sending the help event directly skips the wake-up delay. It carries the point both in
        // the row's own coordinates and on the screen.
        QHelpEvent help(QEvent::ToolTip, at, bars.mapToGlobal(at));
        // bars() gives a const reference, while sendEvent() needs a pointer it may change; the
        // window itself is not const.
        QApplication::sendEvent(const_cast<LevelBarRow*>(&bars), &help);
        // A bar without a name leaves the event to others, as a widget without a tip does.
        return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), "Dimmer 1");
    EXPECT_EQ(tipAt(1), "") << "a channel without a name shows no tip";

    testing::click(&window.prevButton(), Qt::LeftButton);
    EXPECT_EQ(window.page(), 0) << "\"<\" on the first page does nothing";
    EXPECT_EQ(window.numberStrip().offset, 0);
    EXPECT_EQ(window.barValue(0), 10);

    // Seven steps lead from page 0 to page 7, the last of 512 / 64 = 8 pages.
    for (int i = 0; i < 7; ++i) {
        testing::click(&window.nextButton(), Qt::LeftButton);
    }
    EXPECT_EQ(window.page(), 7);
    EXPECT_EQ(window.numberStrip().offset, 448) << "the strip reads 449..512";
    // The new page shows its own channels at once, not the old page's until the next cycle.
    EXPECT_EQ(window.barValue(0), 100);
    // Bar 63 on this page is index 448 + 63 = 511, whose value 2 is raised to 4.
    EXPECT_EQ(window.barValue(63), 4);
    EXPECT_EQ(window.barTip(0), "Spot 1 pan");
    EXPECT_EQ(window.barTip(63), "Haze");
    EXPECT_EQ(window.barTip(1), "");

    testing::click(&window.nextButton(), Qt::LeftButton);
    EXPECT_EQ(window.page(), 7) << "\">\" on the last page does nothing";
    EXPECT_EQ(window.numberStrip().offset, 448);

    testing::click(&window.prevButton(), Qt::LeftButton);
    EXPECT_EQ(window.page(), 6);
    // Page 6 starts at 6 * 64 = 384 and ends at index 447, just before the 100 at 448, so its
    // first bar is empty.
    EXPECT_EQ(window.numberStrip().offset, 384);
    EXPECT_EQ(window.barValue(0), 0);
    EXPECT_EQ(window.barTip(0), "");
}

TEST_F(MonitoringWindowsTest, InfoBarLevelsShowTheTipOfWhatIsUnderTheMouse) {
    InfoBar bar("");
    bar.openWindow();
    QApplication::processEvents();
    auto* levels = bar.findChild<QWidget*>("analysisLevels");
    ASSERT_NE(levels, nullptr);
    // Down through the bars' column: the optimum mark over the volume bar, the bars without a
    // tip, then the BPM III text and the calibre bar with theirs.
    const int x = levels->width() * 3 / 5;
    std::vector<QString> seen;
    // Goes down one pixel at a time, so even a narrow mark is met.
    for (int y = 0; y < levels->height(); ++y) {
        const QPoint at(x, y);
        QHelpEvent help(QEvent::ToolTip, at, levels->mapToGlobal(at));
        QApplication::sendEvent(levels, &help);
        const QString tip = help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : "";
        // Keeps a tip when it differs from the one before, which reduces a run of equal rows to
        // one entry. Empty tips stay in for now: a tip that stops and starts again is then listed
        // twice, and the count below would notice it.
        if (seen.empty() || seen.back() != tip)
            seen.push_back(tip);
    }
    std::vector<QString> tips;
    for (const QString& tip : seen) {
        if (!tip.isEmpty())
            tips.push_back(tip);
    }
    // front() and back() need at least one entry.
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.front(), "Optimum sound volume level");
    EXPECT_EQ(tips.back(), "Indicate of attribute BPM III if is used");
    EXPECT_EQ(std::count(tips.begin(), tips.end(), "Optimum sound volume level"), 1)
        << "the bars below the mark have no tip of their own";
}

TEST_F(MonitoringWindowsTest, OutputWindowWithoutTipTextsShowsNoTips) {
    DmxOutputWindow window("");
    window.openWindow();
    // Turning the page makes the window work out its tips again, this time for channels that start
    // at 65.
    window.onNextPage();
    for (int i = 0; i < DmxOutputWindow::kBars; ++i) {
        EXPECT_TRUE(window.barTip(i).isEmpty());
    }
}

TEST_F(MonitoringWindowsTest, PlacementsComeBackAfterARestartAndAreKeptApart) {
    QRect infoArea;
    QRect outputArea;
    {
        // Both windows use one settings file, so this also shows that storing one place does not
        // overwrite the other.
        InfoBar infoBar(settingsPath);
        DmxOutputWindow output(settingsPath);
        infoBar.openWindow();
        output.openWindow();
        infoBar.move(321, 123);
        output.move(40, 600);
        QApplication::processEvents();
        // Read while the window is open, as the place that closing it should store.
        infoArea = infoBar.geometry();
        infoBar.reject();  // Escape or the close box
        EXPECT_FALSE(infoBar.isVisible());
        output.move(44, 610);  // still open: stored when it is destroyed
        outputArea = output.geometry();
    }
    SettingsFile settings;
    // Loaded after the block has ended, because the output window stores its place when it is
    // destroyed.
    ASSERT_EQ(settings.load(settingsPath), SettingsFile::LoadResult::Read);
    const auto infoPlace = ReadWindowPlacement(settings, kWindowPosInfoBar);
    const auto outputPlace = ReadWindowPlacement(settings, kWindowPosOutputDmx);
    ASSERT_TRUE(infoPlace && outputPlace);
    // The stored right and bottom lie one past the window, while a QRect made from two points
    // includes both. A window at 321 that is 200 wide is stored with right 521, and its QRect ends
    // at 520.
    EXPECT_EQ(QRect(QPoint(infoPlace->left, infoPlace->top),
                    QPoint(infoPlace->right - 1, infoPlace->bottom - 1)),
              infoArea);
    EXPECT_EQ(QRect(QPoint(outputPlace->left, outputPlace->top),
                    QPoint(outputPlace->right - 1, outputPlace->bottom - 1)),
              outputArea);

    // New objects stand for the restart; what they know of the old places can come from the file
    // alone.
    InfoBar infoBar(settingsPath);
    DmxOutputWindow output(settingsPath);
    infoBar.openWindow();
    output.openWindow();
    EXPECT_EQ(infoBar.pos(), QPoint(321, 123));
    EXPECT_EQ(output.pos(), QPoint(44, 610));
    EXPECT_EQ(output.geometry(), outputArea);

    // A window that never opened leaves the stored place alone.
    { InfoBar unopened(settingsPath); }
    // Read again from disk, since the object still holds what was loaded before.
    ASSERT_EQ(settings.load(settingsPath), SettingsFile::LoadResult::Read);
    EXPECT_EQ(ReadWindowPlacement(settings, kWindowPosInfoBar), infoPlace);
}

TEST_F(MonitoringWindowsTest, DebugRowsShowValueWithExtremesUntilReset) {
    DebugInfoRows rows;
    DebugInfoWindow window(rows);
    EXPECT_FALSE(rows.isOpen()) << "nothing is published before the window opens";
    window.openWindow();
    EXPECT_TRUE(rows.isOpen());
    EXPECT_EQ(window.refreshTimer().interval(), 300);

    // The last value lies between the other two, so value, minimum and maximum all differ: 3 with
    // extremes 1 and 5.
    for (float v : {5.0f, 1.0f, 3.0f}) {
        rows.SetDebugRow(3, "auto level mul", v);
    }
    rows.SetDebugRow(15, "Freq Saturation", 255.0f);
    EXPECT_EQ(window.rowText(3), "") << "texts are copied on the window's timer";
    // Does by hand what the timer would do, so the test need not wait 300 ms.
    window.copyRows();
    EXPECT_EQ(window.rowText(3), "auto level mul: 3.000  (1.0, 5.0)");
    EXPECT_EQ(window.rowText(15), "Freq Saturation: 255.000  (255.0, 255.0)");

    // A reset forgets the extremes but leaves the text. The next value, 2, then becomes both
    // minimum and maximum, although 1 and 5 came earlier.
    window.onReset();
    window.copyRows();
    EXPECT_EQ(window.rowText(3), "auto level mul: 3.000  (1.0, 5.0)")
        << "the text changes only with the next value";
    rows.SetDebugRow(3, "auto level mul", 2.0f);
    window.copyRows();
    EXPECT_EQ(window.rowText(3), "auto level mul: 2.000  (2.0, 2.0)");

    window.refreshSlider().setValue(50);
    // setValue() does not send sliderReleased as letting go with the mouse does, so the test emits
    // it.
    emit window.refreshSlider().sliderReleased();
    EXPECT_EQ(window.refreshTimer().interval(), 50);
    EXPECT_TRUE(window.refreshTimer().isActive());

    bool closed = false;
    QObject::connect(&window, &DebugInfoWindow::windowClosed, [&closed] { closed = true; });
    // Closing must stop the timer and close the rows as well, so that nothing more is published
    // for a hidden window.
    window.reject();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.refreshTimer().isActive());
    EXPECT_FALSE(rows.isOpen());
}

// --- Through the main window --------------------------------------------------------------------

// Analysis levels, clipping and the frame as a test sets them (the speed limit stands for
// everything before it).
class ScriptedCycle final : public CycleStages {
public:
    // Replaces the whole analysis state, so what a test leaves at its default reaches the engine
    // as that default.
    void computeBandLevels(EngineState& state) override { state.analysis = levels; }
    void reportAnalysis(CycleReport& report) override { report.clipCount = clipCount; }
    // Overwrites whatever the stages before it put into the frame.
    void applySpeedLimit(DmxUniverse& work, DmxUniverse&) override { work = frame; }

    // These three values keep their setting from cycle to cycle until the test changes them.
    AnalysisState levels;
    int clipCount = 0;
    DmxUniverse frame{};
};

class MonitoringMainWindowTest : public testing::DesktopFixture {
protected:
    // One cycle of the window's engine over `stages`, and the window handling its cycle-done
    // message.
    void cycle(ScriptedCycle& stages) {
        // The environment is a local object: the stages and detector state put into it here are
        // set anew for the next cycle.
        CycleEnvironment env = window->liveShow().environment();
        env.stages = &stages;
        env.symptoms.shared = &shared;
        // The clock moves before the tick, so the cycle sees time passed since the last one.
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), env);
        // Lets the window handle the message the tick has posted; before this the bars still show
        // the previous cycle.
        QApplication::processEvents();
    }
    // Belongs to the test, not to a cycle, so a tempo set once holds for the following cycles too.
    SharedDetectorState shared;
};

TEST_F(MonitoringMainWindowTest, StartUpOpensInfoBarAndOutputWindowWithTheInterfaceLine) {
    const struct {
        int interfaces;
        const char* line;
    } cases[] = {{0, "Interface USB - DMX512: disconnect"},
                 {1, "Interface USB - DMX512: connect 1 "},
                 {2, "Interface USB - DMX512: connect 2 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interfaces);
        // Set before the window is made, because the line is written during start-up.
        devices.interfaces = c.interfaces;
        MainWindow& w = makeWindow();
        // The satellite windows are created by initialise(), not with the main window.
        EXPECT_EQ(w.infoBar(), nullptr);
        w.initialise();
        ASSERT_NE(w.infoBar(), nullptr);
        ASSERT_NE(w.outputWindow(), nullptr);
        EXPECT_EQ(w.infoBar()->interfaceLine(), c.line);
        EXPECT_TRUE(w.infoBar()->isVisible());
        EXPECT_TRUE(w.outputWindow()->isVisible());
        EXPECT_TRUE(w.infoBarAction()->isChecked());
        EXPECT_TRUE(w.outputWindowAction()->isChecked());
        EXPECT_EQ(w.debugWindow(), nullptr) << "Debug Info opens only on request";
    }

    // Closing a window unchecks its item; the item opens the same window again.
    InfoBar* infoBar = window->infoBar();
    infoBar->reject();
    EXPECT_FALSE(window->infoBarAction()->isChecked());
    window->infoBarAction()->trigger();
    // The same pointer shows that closing hides the window and does not delete it.
    EXPECT_EQ(window->infoBar(), infoBar);
    EXPECT_TRUE(infoBar->isVisible());
    EXPECT_TRUE(window->infoBarAction()->isChecked());

    DmxOutputWindow* output = window->outputWindow();
    output->reject();
    EXPECT_FALSE(window->outputWindowAction()->isChecked());
    window->outputWindowAction()->trigger();
    EXPECT_EQ(window->outputWindow(), output);
    EXPECT_TRUE(window->outputWindowAction()->isChecked());
}

TEST_F(MonitoringMainWindowTest, EachCycleMovesTheInfoBarAndTheOutputBars) {
    MainWindow& w = startWindow();
    const InfoBar& bar = *w.infoBar();
    EXPECT_EQ(bar.totalText(), "Total time per cycle: non");
    EXPECT_EQ(bar.bpmText(), "BPM III:");

    ScriptedCycle stages;
    stages.levels.bass = 300.7f;  // above the bar's end
    stages.levels.mid = 12.9f;    // truncated
    stages.levels.high = 0.4f;
    stages.levels.volume = 90.0f;  // the bar shows the average, not the level
    stages.levels.volumeAvg = 254.99f;
    stages.levels.beat = 255.0f;
    // Two clipped samples are enough to light the indicator; one is not, as the second half of the
    // test shows.
    stages.clipCount = 2;
    stages.frame[0] = 2;     // channel 1: on, so shown as 4
    stages.frame[63] = 200;  // channel 64
    stages.frame[64] = 255;  // channel 65 is on the next page
    // The quality drives the calibre bar, where 300 is cut to 255, and also decides whether the
    // tempo is shown: at 0 the text turns to "non" although tempoBpm is still 128.
    shared.tempo.bpm3.quality = 300.0f;
    shared.tempo.bpm3.tempoBpm = 128;
    cycle(stages);
    EXPECT_EQ(bar.barValue(InfoBar::kBassBar), 255);
    EXPECT_EQ(bar.barValue(InfoBar::kMidBar), 12);
    EXPECT_EQ(bar.barValue(InfoBar::kHighBar), 0);
    // 254 comes from the average 254.99 with its fraction cut off; the level would have given 90.
    EXPECT_EQ(bar.barValue(InfoBar::kVolumeBar), 254);
    EXPECT_EQ(bar.barValue(InfoBar::kBeatBar), 255);
    EXPECT_EQ(bar.barValue(InfoBar::kCalibreBar), 255);
    EXPECT_EQ(bar.barStyle(InfoBar::kBassBar), LevelBar::kRevealed);
    EXPECT_EQ(bar.barStyle(InfoBar::kCalibreBar), LevelBar::kPlain);
    EXPECT_TRUE(bar.overExcited());
    auto* indicator = bar.findChild<QRadioButton*>("overExcited");
    ASSERT_NE(indicator, nullptr);
    testing::click(indicator, Qt::LeftButton);
    EXPECT_TRUE(bar.overExcited()) << "the indicator follows the input only";
    EXPECT_EQ(bar.bpmText(), "BPM: 128");
    EXPECT_EQ(w.outputWindow()->barValue(0), 4);
    EXPECT_EQ(w.outputWindow()->barValue(63), 200);

    // One clipped sample is not over-excitation; without a calibre the tempo is not shown.
    stages.clipCount = 1;
    // Lower than before, so the bar has to fall from 255 and not just hold its highest value.
    stages.levels.bass = 40.0f;
    shared.tempo.bpm3.quality = 0.0f;
    stages.frame[0] = 0;
    // The timing texts follow a few times a second, the bars every cycle.
    const QString totalBefore = bar.totalText();
    clock.advanceMs(5);  // one longer interval, which the texts show only later
    cycle(stages);
    EXPECT_EQ(bar.totalText(), totalBefore) << "35 ms later";
    for (int i = 0; i < 8; ++i)  // 275 ms after the texts were last shown
        cycle(stages);
    EXPECT_FALSE(bar.overExcited());
    EXPECT_EQ(bar.barValue(InfoBar::kBassBar), 40);
    EXPECT_EQ(bar.barValue(InfoBar::kCalibreBar), 0);
    EXPECT_EQ(bar.bpmText(), "BPM: non");
    EXPECT_EQ(w.outputWindow()->barValue(0), 0);
    // The long interval of 35 ms appears as the upper extreme although the texts were held back
    // when it happened. The hold ends within the eight cycles: 35 + 8 * 30 = 275 ms.
    EXPECT_EQ(bar.totalText(), "Total time per cycle:   30.00 ms (20.0,35.0)");
    // Compares the fixed words alone and leaves the measured times open.
    EXPECT_EQ(bar.analysisText().left(20), "Real-time analysis: ");
    EXPECT_EQ(bar.outputText().left(20), "DMX512 output time: ");
}

TEST_F(MonitoringMainWindowTest, OutputTipsFollowTheProjectLoaded) {
    MainWindow& w = startWindow();
    DmxOutputWindow& output = *w.outputWindow();
    // On this page bar 0 is index 64, the entry that is changed below.
    output.onNextPage();  // channels 65..128
    w.records().toolTips[64] = "Spot 1 pan";
    // The file name must be set before the call, which asks for it.
    dialogs.nextSave = file("tips.tvl");
    ASSERT_EQ(w.onSaveProjectAs(), MainWindow::SaveResult::Saved);

    // Makes the text in memory differ from the one in the file, so the tip expected below can come
    // only from loading.
    w.records().toolTips[64] = "edited, not saved";
    // Opening a project asks about the unsaved change first, so the answer has to be there
    // already.
    messages.answers = {MessageAnswer::No};  // no saving of the changes
    dialogs.nextOpen = file("tips.tvl");
    w.onOpenProject();
    EXPECT_EQ(output.barTip(0), "Spot 1 pan") << "without waiting for a page change";
}

TEST_F(MonitoringMainWindowTest, WindowLayoutsPlaceTheWindowsThatExist) {
    MainWindow& w = startWindow();
    w.show();
    QApplication::processEvents();
    // The items by their command ids.
    auto item = [&w](int command, const char* caption) -> QAction* {
        // Looks an item up by the command id in its data, so its position in the menu does not
        // matter. The caption is checked on the way; an unknown id fails the test and gives null.
        for (QAction* action : w.windowsLayoutMenu()->actions()) {
            if (action->data().toInt() == command) {
                EXPECT_EQ(testing::ItemText(*action), caption);
                return action;
            }
        }
        ADD_FAILURE() << "no item " << command;
        return nullptr;
    };
    ASSERT_EQ(w.windowsLayoutMenu()->actions().size(), 4);
    QAction* defaultLayout = item(32871, "Default");
    QAction* leftTop = item(32872, "Left Top");
    QAction* lastPositions = item(32874, "Last Positions");
    // The three items are triggered below and must not be null.
    ASSERT_TRUE(defaultLayout && leftTop && lastPositions);
    EXPECT_NE(item(32873, "Multimedia"), nullptr) << "opens graph windows";

    // Side by side on the screen, from their real sizes; the scene window does not exist yet.
    w.move(700, 300);
    // Ten pixels from the main window, so the two overlap and must be moved by the layout to stand
    // apart.
    w.infoBar()->move(710, 310);
    defaultLayout->trigger();
    EXPECT_TRUE(tarvolin::testing::StandApart({&w, w.outputWindow(), w.infoBar()}));
    const QSize outputSize = w.outputWindow()->size();

    w.onSceneSetting();
    // The same start for the scene window, which onSceneSetting() has just created: this time the
    // layout has four windows to place.
    w.sceneWindow()->move(0, 0);
    defaultLayout->trigger();
    EXPECT_TRUE(
        tarvolin::testing::StandApart({&w, w.outputWindow(), w.infoBar(), w.sceneWindow()}));
    EXPECT_EQ(w.outputWindow()->size(), outputSize) << "sizes stay";

    leftTop->trigger();
    // The type is written out because pointers to different window classes give no common element
    // type by themselves.
    for (QWidget* window :
         std::initializer_list<QWidget*>{&w, w.outputWindow(), w.infoBar(), w.sceneWindow()}) {
        EXPECT_EQ(window->pos(), QPoint(0, 0)) << window->windowTitle().toStdString();
    }
    EXPECT_EQ(w.outputWindow()->size(), outputSize) << "sizes stay";
    w.sceneWindow()->move(255, 280);
    EXPECT_EQ(w.sceneWindow()->pos(), QPoint(255, 280));

    // Stored places come back; the main window has none stored yet and stays.
    w.infoBar()->move(300, 200);
    // Closing stores (300, 200) for the Info Bar; the output window stays open and stores (60,
    // 500) by an explicit call.
    w.infoBar()->reject();
    w.outputWindow()->move(60, 500);
    w.outputWindow()->storePlacement();
    // The next moves are not stored. They take the windows away from the stored places, so finding
    // them there again proves that the layout read them back.
    w.infoBar()->move(1, 1);
    w.outputWindow()->move(2, 2);
    w.move(3, 3);
    lastPositions->trigger();
    EXPECT_EQ(w.infoBar()->pos(), QPoint(300, 200));
    EXPECT_EQ(w.outputWindow()->pos(), QPoint(60, 500));
    // Stays at (3, 3), as no place was stored for the main window.
    EXPECT_EQ(w.pos(), QPoint(3, 3));
}

TEST_F(MonitoringMainWindowTest, TheWindowsComeBackWhereTheLastRunLeftThem) {
    MainWindow& w = startWindow();
    w.show();
    w.move(210, 110);
    w.infoBar()->move(600, 40);
    w.outputWindow()->move(30, 700);
    QApplication::processEvents();
    // Taken before shutDown(), while the windows are still there to be asked.
    const QRect main = w.geometry();
    const QRect infoBar = w.infoBar()->geometry();
    const QRect output = w.outputWindow()->geometry();
    w.shutDown();
    // Destroys the first window, so the second start works from the stored places and not from a
    // living object.
    window.reset();

    MainWindow& again = startWindow();
    EXPECT_EQ(again.geometry(), main);
    EXPECT_EQ(again.infoBar()->geometry(), infoBar);
    EXPECT_EQ(again.outputWindow()->geometry(), output);
}

// Without stored places (the very first run) the windows start apart, as "Default" arranges
// them, and not on top of each other wherever the desktop puts new windows.
TEST_F(MonitoringMainWindowTest, TheFirstRunOpensTheWindowsAtTheirDefaultPlaces) {
    MainWindow& w = startWindow();
    w.show();
    QApplication::processEvents();
    // Nothing has been moved or stored in this test, so the distance between the windows comes
    // from start-up itself.
    EXPECT_TRUE(tarvolin::testing::StandApart({&w, w.infoBar(), w.outputWindow()}));
}

TEST_F(MonitoringMainWindowTest, BasicCalculationsShowWhatTheCyclePublishes) {
    MainWindow& w = startWindow();
    // Added before the cycle, which is to publish the row read below.
    add(kFrequencySaturation);
    EXPECT_FALSE(w.debugRows().isOpen());
    w.basicCalculationsAction()->trigger();
    ASSERT_NE(w.debugWindow(), nullptr);
    EXPECT_TRUE(w.basicCalculationsAction()->isChecked());
    EXPECT_TRUE(w.debugRows().isOpen());

    // Taken over unchanged, unlike in cycle(): the window's own stages do the publishing here.
    CycleEnvironment env = w.liveShow().environment();
    clock.advanceMs(20);
    ProcessingTick(w.engineState(), env);
    w.debugWindow()->copyRows();
    // The first 17 characters are the label; the value after it is left open.
    EXPECT_EQ(w.debugWindow()->rowText(9).left(17), "Freq Saturation: ");

    // Closing the window unchecks the item and also ends the publishing of rows.
    w.debugWindow()->reject();
    EXPECT_FALSE(w.basicCalculationsAction()->isChecked());
    EXPECT_FALSE(w.debugRows().isOpen());
}

TEST_F(MonitoringMainWindowTest, BasicCalculationsShowTheAnalysisOfTheDesktopDevices) {
    // Declared before the runtime that gets its address, and so destroyed after it.
    ScriptedSoundDevices sound({});
    RuntimeDevices parts;
    parts.sound = &sound;
    // Lives outside the block below, so that it outlasts the window and can run another cycle
    // without it.
    DesktopRuntime runtime(clock, folder, "", parts);
    {
        DesktopOptions options = fixtureOptions();
        options.devices = &runtime;
        // Devices and analysis stages come from the same runtime, so the cycle publishes through
        // the stages that are used again after the window has gone.
        options.stages = &runtime.stages();
        MainWindow w(options);
        w.initialise();
        w.onBasicCalculations();
        CycleEnvironment env = w.liveShow().environment();
        clock.advanceMs(20);
        ProcessingTick(w.engineState(), env);
        w.debugWindow()->copyRows();
        EXPECT_EQ(w.debugWindow()->rowText(0).left(11), "volumeAvg: ");
        w.shutDown();
    }
    // The rows went with the window; a cycle of the devices' analysis afterwards must not reach
    // them (the address sanitizer's window tests would see it).
    CycleEnvironment env;
    env.clock = &clock;
    env.stages = &runtime.stages();
    // A fresh state, because the one used before belonged to the window.
    EngineState state;
    clock.advanceMs(20);
    // No expectation follows: the check is that this tick runs to its end without touching the
    // destroyed rows.
    ProcessingTick(state, env);
}

}  // namespace
}  // namespace tarvolin
