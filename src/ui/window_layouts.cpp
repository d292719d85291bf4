/*
 * Positions the main window and its satellite windows, either one at a time when first opened or
 * together when a layout is chosen. Free places are worked out from estimated or real frame sizes
 * and the room of one screen, then applied with move(). Stored positions are read from the
 * settings file instead. Null window pointers are skipped throughout the layouts, so a layout can
 * be applied before each window exists.
 */
#include "ui/window_layouts.h"

#include <QApplication>
#include <QPoint>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <vector>

#include "persistence/settings_file.h"
#include "ui/default_window_layout.h"
#include "ui/window_placement.h"

namespace tarvolin {

namespace {
void place(QWidget* window, QPoint where) {
    if (!window) {
        return;
    }
    window->move(where);
    window->raise();
}
// The size a window takes on the screen. A window never shown yet takes the size its contents
// ask for first, as showing it would. Before the window manager has framed it, its frame is
// estimated as a title bar above it and a thin border around.
QSize frameSize(QWidget& window) {
    if (!window.isVisible() && !window.testAttribute(Qt::WA_Resized)) {
        window.adjustSize();
    }
    const QSize frame = window.frameGeometry().size();
    // A frame larger than the contents means the window manager has already framed the window, so
    // the real size is used.
    if (frame != window.size()) {
        return frame;
    }
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // With a border of 4 and a title bar of 24, contents of 400 by 300 count as 408 by 332.
    return window.size() + QSize(2 * border, title + 2 * border);
}

QRect availableRoom(const QWidget& window) {
    const QScreen* screen = window.screen();
    // A fixed area stands in when the window has no screen, so the placing still has a rectangle
    // to work with.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1600, 900);
}

void placeSideBySide(const LayoutWindows& windows) {
    // The main window and the satellites on the screen get the room first; hidden satellites
    // then go where they cover least.
    std::vector<QWidget*> order;
    if (windows.main) {
        order.push_back(windows.main);
    }
    // Two passes over the same list, visible windows first and hidden ones second, each keeping
    // the list's order.
    for (bool visible : {true, false}) {
        for (QWidget* window : {windows.output, windows.infoBar, windows.scene, windows.audio}) {
            if (window && window->isVisible() == visible) {
                order.push_back(window);
            }
        }
    }
    if (order.empty()) {
        return;
    }
    // The main window's screen decides for the whole group; without a main window, the first one
    // in the order does.
    const QRect area = availableRoom(windows.main ? *windows.main : *order.front());
    std::vector<QSize> frames;
    for (QWidget* window : order) {
        frames.push_back(frameSize(*window));
    }
    const std::vector<QPoint> corners = PlaceWithoutOverlap(frames, area);
    // Corners are matched to windows by index, so frames must be filled in the same order as the
    // windows.
    for (std::size_t i = 0; i < order.size(); ++i) {
        place(order[i], corners[i]);
    }
}
}  // namespace

// Qt marks a window as moved once it has an explicit position, so one placed earlier stays put.
// The move at the end sets that mark too, which makes a second call do nothing.
void PlaceFirstTime(QWidget& window, QWidget* main) {
    if (window.testAttribute(Qt::WA_Moved)) {
        return;
    }
    std::vector<QRect> taken;
    // The main window counts as taken even while hidden, with its estimated frame, and is
    // therefore skipped in the loop below.
    if (main && main != &window) {
        taken.emplace_back(main->frameGeometry().topLeft(), frameSize(*main));
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        // Popups and tool tips are on the screen briefly, so they reserve no room.
        if (other == &window || other == main || !other->isVisible() ||
            other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip) {
            continue;
        }
        taken.push_back(other->frameGeometry());
    }
    const QSize frame = frameSize(window);
    window.move(PlaceBeside(frame, taken, availableRoom(main ? *main : window)));
}

void ApplyWindowLayout(WindowLayout layout, const LayoutWindows& windows,
                       const std::string& settingsPath) {
    switch (layout) {
        case WindowLayout::Default:
            placeSideBySide(windows);
            break;
        case WindowLayout::LeftTop:
            // The windows are stacked in the corner and raised in list order, the main window
            // first and the audio window last.
            for (QWidget* window :
                 {windows.main, windows.output, windows.infoBar, windows.scene, windows.audio}) {
                place(window, QPoint(0, 0));
            }
            break;
        // Positions are restored for these three windows; the scene and audio windows stay where
        // they are.
        case WindowLayout::LastPositions: {
            const std::pair<QWidget*, const char*> stored[] = {
                {windows.main, kWindowPosMain},
                {windows.output, kWindowPosOutputDmx},
                {windows.infoBar, kWindowPosInfoBar}};
            for (const auto& [window, name] : stored) {
                if (window) {
                    RestoreWindowPlacement(*window, settingsPath, name);
                }
            }
            break;
        }
    }
}

}  // namespace tarvolin
