// Where a window was: its normal rectangle, kept as a placement record under a "WindowPos_*" name
// in the settings file beside "config.dat". Window thread only.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <string>
#include <string_view>

class QWidget;

namespace tarvolin {

// Where a window stored at `area` (its inside, without the window manager's `frame`) goes on
// screens with the available areas `screens`: where it was when its title bar can be taken and
// enough of it is seen; else moved onto the nearest screen, frame and all, shrunk to fit.
QRect ReachablePlace(const QRect& area, const QMargins& frame, const QList<QRect>& screens);

// Applies the placement stored under `valueName` in the settings file at `settingsPath`, brought
// onto a screen when it could not be reached there. False (and the window left where it is)
// when there is none or it holds an empty rectangle.
bool RestoreWindowPlacement(QWidget& window, const std::string& settingsPath,
                            std::string_view valueName);

// Stores the window's rectangle under `valueName`; the file's other values are kept. False when
// the file could not be written.
bool StoreWindowPlacementOf(const QWidget& window, const std::string& settingsPath,
                            std::string_view valueName);

}  // namespace tarvolin
