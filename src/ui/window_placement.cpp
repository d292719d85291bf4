/*
 * Copies a window's geometry to and from a named record in the settings file. Each call loads the
 * file afresh, and storing writes the loaded settings back with the one record changed. An empty
 * path makes both return false.
 */
#include "ui/window_placement.h"

#include <QRect>
#include <QWidget>

#include "persistence/settings_file.h"

namespace tarvolin {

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
    window.setGeometry(area);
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
