// Where a window was: its normal rectangle, kept as a placement record under a "WindowPos_*" name
// in the settings file beside "config.dat". Window thread only.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace tarvolin {

// Applies the placement stored under `valueName` in the settings file at `settingsPath`. False
// (and the window left where it is) when there is none or it holds an empty rectangle.
bool RestoreWindowPlacement(QWidget& window, const std::string& settingsPath,
                            std::string_view valueName);

// Stores the window's rectangle under `valueName`; the file's other values are kept. False when
// the file could not be written.
bool StoreWindowPlacementOf(const QWidget& window, const std::string& settingsPath,
                            std::string_view valueName);

}  // namespace tarvolin
