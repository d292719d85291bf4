// Stored window places brought back onto the screen: a place from a larger desktop, another
// scale or an unplugged monitor must not leave a window where the user cannot reach it, and a
// place on the screen comes back exactly as stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QScreen>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dmx/windows/network_output_window.h"
#include "persistence/settings_file.h"
#include "scenes/windows/dj_window.h"
#include "scenes/windows/stage_view.h"
#include "scenes/windows/stage_window.h"
#include "ui/dmx_output_window.h"
#include "ui/info_bar.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/qt_app.h"
#include "ui/window_placement.h"

namespace tarvolin::testing {
namespace {

using WindowPlacementTest = DesktopFixture;

WindowPlacement placeAt(const QRect& area) {
    WindowPlacement p;
    p.left = area.left();
    p.top = area.top();
    p.right = area.left() + area.width();
    p.bottom = area.top() + area.height();
    return p;
}

struct StoredPlace {
    const char* what;
    QRect stored;  // the inside of the window, as the settings file keeps it
    bool kept;
};

TEST_F(WindowPlacementTest, StoredPlacesComeBackWhereTheUserCanReachThem) {
    const StoredPlace cases[] = {
        {"on the screen", QRect(200, 150, 900, 600), true},
        {"near the screen's top left corner", QRect(10, 40, 700, 500), true},
        {"mostly on the screen", QRect(1300, 500, 500, 500), true},
        {"right of a 1600 px screen", QRect(2426, 300, 700, 500), false},
        {"above and left of the screen", QRect(-900, -400, 700, 500), false},
        {"title bar above the screen", QRect(300, -10, 700, 500), false},
        {"mostly below the screen", QRect(300, 860, 700, 500), false},
        {"larger than the screen", QRect(-50, -50, 2400, 1300), false},
    };
    qtApp();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const StoredPlace& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SettingsFile settings;
            StoreWindowPlacement(settings, kWindowPosMain, placeAt(c.stored));
            StoreWindowPlacement(settings, kWindowPosInfoBar, placeAt(c.stored));
            ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));
        }
        MainWindow& w = startWindow();
        w.show();
        QApplication::processEvents();
        InfoBar& infoBar = *w.infoBar();
        ASSERT_TRUE(infoBar.isVisible());
        for (QWidget* placed : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&infoBar)}) {
            SCOPED_TRACE(placed->windowTitle().toStdString());
            const QRect frame = placed->frameGeometry();
            if (c.kept) {
                EXPECT_EQ(placed->pos(),
                          c.stored.topLeft() - (placed->geometry().topLeft() - frame.topLeft()));
                EXPECT_EQ(placed->geometry().topLeft(), c.stored.topLeft());
                continue;
            }
            EXPECT_TRUE(screen.contains(frame));
        }
        // The main window takes the stored size whenever it fits.
        const QRect area = w.geometry();
        if (c.kept) {
            EXPECT_EQ(area, c.stored);
        } else if (c.stored.width() < screen.width() && c.stored.height() < screen.height()) {
            EXPECT_EQ(area.size(), c.stored.size());
            // Moved only as far as needed: a window off one side keeps its other coordinate.
            if (c.stored.top() >= 0 && c.stored.bottom() < screen.height()) {
                EXPECT_EQ(area.top(), c.stored.top());
            }
        } else {
            // The frame is the window manager's: only a title bar's worth of room is left over.
            EXPECT_GE(area.width(), screen.width() - 40);
            EXPECT_GE(area.height(), screen.height() - 60);
        }
        window.reset();
    }
}

// Closed and opened again, every window that keeps a place comes back to the pixel: from the
// first run's side-by-side places, whose frames touch the screen's edges, and from places the
// user moved the windows to.
TEST_F(WindowPlacementTest, ClosedAndReopenedWindowsComeBackToThePixel) {
    // The windows shown at the start, then the satellites that keep a place, opened.
    const std::function<QWidget*(MainWindow&)> satellites[] = {
        [](MainWindow& w) -> QWidget* {
            w.onDjButtons();
            return w.djWindow();
        },
        [](MainWindow& w) -> QWidget* {
            w.onNetworkOutput();
            return w.networkOutputWindow();
        },
        [](MainWindow& w) -> QWidget* { return w.stageView().open(); },
    };
    auto placedWindows = [&](MainWindow& w) {
        std::vector<QWidget*> windows{&w, w.outputWindow(), w.infoBar()};
        for (const auto& open : satellites)
            windows.push_back(open(w));
        QApplication::processEvents();
        return windows;
    };
    auto reopen = [&] {
        window->shutDown();
        window.reset();
        MainWindow& w = startWindow();
        w.show();
        QApplication::processEvents();
        return placedWindows(w);
    };
    // Each window's inside and frame, as "title: x,y w×h in x,y w×h".
    auto places = [](const std::vector<QWidget*>& windows) {
        auto text = [](const QRect& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                   std::to_string(r.width()) + "x" + std::to_string(r.height());
        };
        std::vector<std::string> rects;
        for (const QWidget* placed : windows) {
            EXPECT_TRUE(placed->isVisible()) << placed->windowTitle().toStdString();
            rects.push_back(placed->windowTitle().toStdString() + ": " + text(placed->geometry()) +
                            " in " + text(placed->frameGeometry()));
        }
        return rects;
    };
    MainWindow& first = startWindow();
    first.show();
    QApplication::processEvents();
    const auto firstRun = places(placedWindows(first));
    std::vector<QWidget*> windows = reopen();
    EXPECT_EQ(places(windows), firstRun) << "the first run's places";

    // Frames moved into the screen's corners, then somewhere in the middle.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize output = windows[1]->frameGeometry().size();
    const QSize info = windows[2]->frameGeometry().size();
    windows[0]->move(screen.topLeft());
    windows[1]->move(screen.right() + 1 - output.width(), screen.bottom() + 1 - output.height());
    windows[2]->move(screen.right() + 1 - info.width(), screen.top());
    QApplication::processEvents();
    const auto corners = places(windows);
    windows = reopen();
    EXPECT_EQ(places(windows), corners) << "the places the user left them at";
    windows[0]->move(137, 211);
    windows[2]->move(401, 333);
    QApplication::processEvents();
    const auto middle = places(windows);
    windows = reopen();
    EXPECT_EQ(places(windows), middle);

    // A satellite closed and opened again in the same run.
    for (std::size_t i = 0; i < std::size(satellites); ++i) {
        QWidget& satellite = *windows[3 + i];
        SCOPED_TRACE(satellite.windowTitle().toStdString());
        satellite.move(satellite.pos() + QPoint(7, 5));
        QApplication::processEvents();
        const auto left = places({&satellite});
        satellite.close();
        QApplication::processEvents();
        ASSERT_FALSE(satellite.isVisible());
        EXPECT_EQ(satellites[i](*window), &satellite);
        EXPECT_EQ(places({&satellite}), left);
    }
}

// Two monitors side by side, the second larger and with a panel along its top.
TEST(ReachablePlace, TakesTheNearestOfSeveralScreens) {
    const QList<QRect> screens{QRect(0, 0, 1600, 900), QRect(1600, 32, 1920, 1048)};
    const QMargins frame(4, 24, 4, 4);
    struct Case {
        const char* what;
        QRect stored;
        QRect expected;
    };
    const Case cases[] = {
        {"on the second screen", QRect(2000, 300, 700, 500), QRect(2000, 300, 700, 500)},
        {"across both screens", QRect(1300, 300, 700, 500), QRect(1300, 300, 700, 500)},
        {"under the second screen's panel", QRect(2000, 20, 700, 500), QRect(2000, 56, 700, 500)},
        {"mostly below the second screen", QRect(2000, 1050, 700, 500), QRect(2000, 576, 700, 500)},
        {"right of both screens", QRect(4000, 300, 700, 500), QRect(2816, 300, 700, 500)},
        {"below the first screen only", QRect(100, 950, 700, 500), QRect(100, 396, 700, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReachablePlace(c.stored, frame, screens), c.expected);
    }
}

}  // namespace
}  // namespace tarvolin::testing
