// "Configuration" → "Windows Layout": puts the main window and its satellites side by side from
// their sizes, all into the top left corner, or back where the settings file says they were; and
// a satellite's first place when it keeps none. Window thread.
#pragma once

#include <string>

class QWidget;

namespace tarvolin {

enum class WindowLayout {
    Default,        // side by side on the available screen, from their sizes, sizes unchanged
    LeftTop,        // every window at (0, 0)
    LastPositions,  // the stored placements of the main, DMX512 Output and Info Bar windows
};

// The windows a layout arranges; a window that does not exist yet is null and skipped.
struct LayoutWindows {
    QWidget* main = nullptr;
    QWidget* output = nullptr;
    QWidget* infoBar = nullptr;
    QWidget* scene = nullptr;
    QWidget* audio = nullptr;
};

// `settingsPath` is the settings file the last positions come from; a missing value is skipped.
void ApplyWindowLayout(WindowLayout layout, const LayoutWindows& windows,
                       const std::string& settingsPath);

// Places `window`, about to open for the first time without a place of its own, as "Default"
// would place it after the windows on the screen (and `main`, shown or about to be): beside
// them where it covers none, from the size its contents ask for. A window a layout has moved
// already keeps that place.
void PlaceFirstTime(QWidget& window, QWidget* main);

}  // namespace tarvolin
