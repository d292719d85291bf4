#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "persistence/settings_file.h"

namespace tarvolin {

namespace {
// Rows of the title bar that must be on a screen for the pointer to take hold of it, and how much
// of its width and of the window one must be able to see and grab.
constexpr int kGripRows = 8;
constexpr int kGripWidth = 100;
constexpr int kVisibleSide = 100;

// The window manager's frame around the window. A platform that frames windows before they are
// shown (the offscreen one) tells it once the window exists; where the frame comes only with
// showing (X11 before the window manager reparents), the style's title bar height stands in.
QMargins FrameOf(QWidget& window) {
    // A window is placed by where its frame would lie: an estimate larger than the real frame
    // would move a window that was left touching the screen's top edge down by the difference.
    window.winId();
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull()) {
        return handle->frameMargins();
    }
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const int border = 4;
    return QMargins(border, std::max(title, window.fontMetrics().height() + 2 * border), border,
                    border);
}

bool Reachable(const QRect& area, const QMargins& frame, const QList<QRect>& screens) {
    // A frameless window is taken by its own top rows.
    const int gripTop = area.top() - std::min(frame.top(), kGripRows);
    const QRect grip(area.left(), gripTop, area.width(), kGripRows);
    for (const QRect& screen : screens) {
        const QRect gripShown = grip.intersected(screen);
        const QRect shown = area.intersected(screen);
        if (gripShown.height() == kGripRows &&
            gripShown.width() >= std::min(area.width(), kGripWidth) &&
            shown.width() >= std::min(area.width(), kVisibleSide) &&
            shown.height() >= std::min(area.height(), kVisibleSide)) {
            return true;
        }
    }
    return false;
}

// The screen the framed window covers most, or the one closest to it when it covers none.
QRect NearestScreen(const QRect& framed, const QList<QRect>& screens) {
    QRect best = screens.front();
    long long bestCover = -1;
    long long bestDistance = std::numeric_limits<long long>::max();
    const QPoint centre = framed.center();
    for (const QRect& screen : screens) {
        const QRect covered = framed.intersected(screen);
        const long long cover = covered.isEmpty() ? 0 : 1LL * covered.width() * covered.height();
        const long long dx = centre.x() - std::clamp(centre.x(), screen.left(), screen.right());
        const long long dy = centre.y() - std::clamp(centre.y(), screen.top(), screen.bottom());
        const long long distance = dx * dx + dy * dy;
        if (cover > bestCover || (cover == bestCover && cover == 0 && distance < bestDistance)) {
            best = screen;
            bestCover = cover;
            bestDistance = distance;
        }
    }
    return best;
}
}  // namespace

QRect ReachablePlace(const QRect& area, const QMargins& frame, const QList<QRect>& screens) {
    if (screens.isEmpty() || Reachable(area, frame, screens)) {
        return area;
    }
    // Onto the nearest screen, frame and all; as large as stored when that fits.
    const QRect room = NearestScreen(area.marginsAdded(frame), screens).marginsRemoved(frame);
    const QSize size = area.size().boundedTo(room.size()).expandedTo(QSize(1, 1));
    const int x = std::clamp(area.left(), room.left(), room.left() + room.width() - size.width());
    const int y = std::clamp(area.top(), room.top(), room.top() + room.height() - size.height());
    return QRect(QPoint(x, y), size);
}

bool RestoreWindowPlacement(QWidget& window, const std::string& settingsPath,
                            std::string_view valueName) {
    SettingsFile settings;
    if (settingsPath.empty() || settings.load(settingsPath) == SettingsFile::LoadResult::Missing) {
        return false;
    }
    const auto placement = ReadWindowPlacement(settings, valueName);
    if (!placement) {
        return false;
    }
    const QRect area(placement->left, placement->top, placement->right - placement->left,
                     placement->bottom - placement->top);
    if (area.width() <= 0 || area.height() <= 0) {
        return false;
    }
    // A place stored on a larger desktop, another scale or a monitor since unplugged is brought
    // back where the user can reach it; one that can be reached stays exactly as stored.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screen->availableGeometry());
    }
    window.setGeometry(ReachablePlace(area, FrameOf(window), screens));
    return true;
}

bool StoreWindowPlacementOf(const QWidget& window, const std::string& settingsPath,
                            std::string_view valueName) {
    if (settingsPath.empty()) {
        return false;
    }
    SettingsFile settings;
    settings.load(settingsPath);
    WindowPlacement placement;
    const QRect area = window.geometry();
    placement.left = area.left();
    placement.top = area.top();
    // One past the last column; QRect::right() would be one less. With left 100 and width 300 this
    // stores 400, and restoring gets the width back as 400 minus 100.
    placement.right = area.left() + area.width();
    placement.bottom = area.top() + area.height();
    StoreWindowPlacement(settings, valueName, placement);
    return settings.save(settingsPath);
}

}  // namespace tarvolin
