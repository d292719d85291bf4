// "Configuration" → "Windows Layout": puts the main window and its satellites at fixed places,
// all into the top left corner, or back where the settings file says they were. Window thread.
#pragma once

#include <string>

class QWidget;

namespace tarvolin {

enum class WindowLayout {
    Default,        // each window at its own place, sizes unchanged
    LeftTop,        // every window at (0, 0)
    LastPositions,  // the stored placements of the main, DMX512 Output and Info Bar windows
};

// The windows a layout arranges; a window that does not exist yet is null and skipped.
struct LayoutWindows {
    QWidget* main = nullptr;
    QWidget* output = nullptr;
    QWidget* infoBar = nullptr;
    QWidget* scene = nullptr;
};

// `settingsPath` is the settings file the last positions come from; a missing value is skipped.
void ApplyWindowLayout(WindowLayout layout, const LayoutWindows& windows,
                       const std::string& settingsPath);

}  // namespace tarvolin
