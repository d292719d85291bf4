// The Default window layout: the windows side by side on the available screen, from their real
// sizes, with nothing covering another at 1600 × 900 and larger.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "audio/windows/audio_settings_dialog.h"
#include "audio/windows/manual_bpm_window.h"
#include "dmx/windows/network_output_window.h"
#include "persistence/settings_file.h"
#include "scenes/windows/dj_window.h"
#include "scenes/windows/scene_window.h"
#include "scenes/windows/stage_view.h"
#include "scenes/windows/stage_window.h"
#include "ui/debug_info_window.h"
#include "ui/default_window_layout.h"
#include "ui/dmx_output_window.h"
#include "ui/graph_window.h"
#include "ui/graph_windows.h"
#include "ui/info_bar.h"
#include "ui/support/desktop_fixture.h"
#include "ui/tool_tips_editor.h"
#include "ui/window_layouts.h"

namespace tarvolin::testing {
namespace {

bool apart(const std::vector<QRect>& rects, const QRect& area) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (!area.contains(rects[i])) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (rects[i].intersects(rects[j])) {
                return false;
            }
        }
    }
    return true;
}

std::vector<QRect> placed(const std::vector<QSize>& frames, const QRect& area) {
    const std::vector<QPoint> corners = PlaceWithoutOverlap(frames, area);
    std::vector<QRect> rects;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        rects.emplace_back(corners[i], frames[i]);
    }
    return rects;
}

TEST(PlaceWithoutOverlap, FillsRowsAndGivesWayWhereNothingFits) {
    const QRect area(0, 0, 1000, 600);
    // Top to bottom first: the third goes below the lower second, not below the first. The
    // fourth fits nowhere free; kept inside the room it covers the least of the others.
    EXPECT_EQ(PlaceWithoutOverlap({{400, 300}, {400, 200}, {300, 300}, {900, 250}}, area),
              (std::vector<QPoint>{{0, 0}, {400, 0}, {400, 200}, {0, 350}}));
    EXPECT_TRUE(apart(placed({{400, 300}, {400, 200}, {180, 300}, {1000, 300}}, area), area));
    // A window larger than the room stays at its top left corner.
    EXPECT_EQ(PlaceWithoutOverlap({{1200, 700}}, area), std::vector<QPoint>{QPoint(0, 0)});
    // The area's own corner is where the first window goes, on a screen with a panel too.
    EXPECT_EQ(PlaceWithoutOverlap({{100, 100}}, QRect(70, 30, 800, 600)),
              std::vector<QPoint>{QPoint(70, 30)});
}

using DefaultWindowLayoutTest = DesktopFixture;

TEST_F(DefaultWindowLayoutTest, TheProgramsWindowsStandApartOnCommonScreens) {
    MainWindow& w = startWindow();
    w.show();
    w.onSceneSetting();
    w.onAudioSetting();
    QApplication::processEvents();
    // The frames as a window manager draws them: a title bar of two text lines and a border.
    const int title = 2 * w.fontMetrics().height();
    auto frame = [&](const QWidget& window) { return window.size() + QSize(8, title + 8); };
    const std::vector<QSize> shownAtStart{frame(w), frame(*w.outputWindow()), frame(*w.infoBar())};
    std::vector<QSize> withScene = shownAtStart;
    withScene.push_back(frame(*w.sceneWindow()));
    std::vector<QSize> all = withScene;
    all.push_back(frame(*w.audioWindow()));

    const QRect small(0, 0, 1600, 900);
    EXPECT_TRUE(apart(placed(withScene, small), small))
        << "main window, DMX512 Output, Info Bar and Scene Setting at 1600 x 900";
    for (const QRect& screen : {QRect(0, 0, 1920, 1080), QRect(0, 0, 2560, 1440)}) {
        SCOPED_TRACE(screen.width());
        EXPECT_TRUE(apart(placed(all, screen), screen)) << "all five windows";
    }
    // A desktop with a panel above and a dock at the left keeps the windows out of both.
    const QRect panels(70, 32, 1850, 1048);
    EXPECT_TRUE(apart(placed(all, panels), panels));

    // The command places the real windows so on the test's 1600 x 900 screen.
    w.audioWindow()->hide();
    w.onWindowsLayout(WindowLayout::Default);
    EXPECT_TRUE(StandApart({&w, w.outputWindow(), w.infoBar(), w.sceneWindow()}));
}

// On the screen as far as its size lets it be: a frame larger than the room keeps to its top
// left corner.
::testing::AssertionResult OnTheScreen(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect room = window.screen()->availableGeometry();
    if (frame.left() >= room.left() && frame.top() >= room.top() &&
        (frame.right() <= room.right() || frame.left() == room.left()) &&
        (frame.bottom() <= room.bottom() || frame.top() == room.top()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << window.windowTitle().toStdString() << " at " << frame.x() << "," << frame.y() << " "
           << frame.width() << "x" << frame.height() << " leaves the screen";
}

// A first run at a font of `scale`, with Scene Setting and Audio Setting opened afterwards.
class FirstRunWindows : public DesktopFixture {
protected:
    MainWindow& firstRun() {
        window.reset();
        std::filesystem::remove(SettingsFile::PathIn(folder));
        MainWindow& w = startWindow();
        w.show();
        QApplication::processEvents();
        return w;
    }
    void openLater(MainWindow& w) {
        w.sceneSettingAction()->trigger();
        w.audioSettingAction()->trigger();
        QApplication::processEvents();
    }
};

TEST_F(FirstRunWindows, StandApartWhereTheyFitAndStayOnTheScreenAtLargeFonts) {
    const struct {
        double scale;
        int apart;  // how many of main, output, Info Bar, Scene Setting fit beside each other
    } cases[] = {{1.0, 4}, {1.5, 3}, {2.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ScaledFont font(c.scale);
        MainWindow& w = firstRun();
        openLater(w);
        const std::vector<const QWidget*> windows{&w, w.infoBar(), w.outputWindow(),
                                                  w.sceneWindow(), w.audioWindow()};
        for (const QWidget* shown : windows) {
            ASSERT_TRUE(shown && shown->isVisible());
            EXPECT_TRUE(OnTheScreen(*shown));
        }
        EXPECT_TRUE(StandApart({windows.begin(), windows.begin() + c.apart}));
        if (c.scale == 2.0) {
            // The main window and the Info Bar fit side by side even then; DMX512 Output does not.
            EXPECT_TRUE(StandApart({&w, w.infoBar()}));
        }
        if (c.scale == 1.0) {
            EXPECT_TRUE(StandApart({&w, w.outputWindow(), w.infoBar(), w.sceneWindow()}));
        }
        QDir().mkpath(QStringLiteral("screenshots"));
        w.screen()->grabWindow(0).save(
            QStringLiteral("screenshots/first_run_font_%1.png").arg(c.scale));
        w.shutDown();
    }
}

// Every other satellite opens beside the windows of the first run, not centred over the main
// window or stacked on another one.
TEST_F(FirstRunWindows, TheOtherSatellitesOpenBesideTheWindowsOnTheScreen) {
    const std::pair<const char*, std::function<QWidget*(MainWindow&)>> satellites[] = {
        {"DJ Buttons",
         [](MainWindow& w) -> QWidget* {
             w.onDjButtons();
             return w.djWindow();
         }},
        {"Manual BPM",
         [](MainWindow& w) -> QWidget* {
             w.manualBpm().openWindow();
             return &w.manualBpm();
         }},
        {"Basic Calculations",
         [](MainWindow& w) -> QWidget* {
             w.onBasicCalculations();
             return w.debugWindow();
         }},
        {"Tool Tip Editor",
         [](MainWindow& w) -> QWidget* {
             w.onToolTipEditor();
             return w.toolTipsEditor();
         }},
        {"Network Output",
         [](MainWindow& w) -> QWidget* {
             w.onNetworkOutput();
             return w.networkOutputWindow();
         }},
        {"Stage View", [](MainWindow& w) -> QWidget* { return w.stageView().open(); }},
        {"Audio Graphs",
         [](MainWindow& w) -> QWidget* { return w.graphWindows().openAudioGraph(); }},
    };
    for (const auto& [name, open] : satellites) {
        SCOPED_TRACE(name);
        MainWindow& w = firstRun();
        QWidget* satellite = open(w);
        QApplication::processEvents();
        ASSERT_TRUE(satellite && satellite->isVisible());
        EXPECT_TRUE(OnTheScreen(*satellite));
        EXPECT_TRUE(StandApart({&w, w.outputWindow(), w.infoBar(), satellite}));
        w.shutDown();
    }
    // The Multimedia layout's three graphs stand apart from each other too.
    MainWindow& w = firstRun();
    w.graphWindows().openMultimedia();
    QApplication::processEvents();
    std::vector<const QWidget*> graphs;
    for (const GraphWindow* graph : w.graphWindows().windows())
        graphs.push_back(graph);
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_TRUE(StandApart(graphs));
}

// A later run puts back the windows the first one placed; Audio Setting, which keeps no place,
// opens beside them rather than over the main window.
TEST_F(FirstRunWindows, AWindowFirstOpenedInALaterRunGoesBesideTheOthers) {
    firstRun().shutDown();
    window.reset();
    MainWindow& w = startWindow();
    w.show();
    QApplication::processEvents();
    w.audioSettingAction()->trigger();
    QApplication::processEvents();
    const QWidget& audio = *w.audioWindow();
    EXPECT_TRUE(OnTheScreen(audio));
    for (const QWidget* other :
         std::initializer_list<const QWidget*>{&w, w.outputWindow(), w.infoBar()})
        EXPECT_TRUE(StandApart({other, &audio}));
}

}  // namespace
}  // namespace tarvolin::testing
