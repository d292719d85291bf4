// "Configuration" → "Windows Layout": puts the main window and its satellites at fixed places,
// all into the top left corner, or back where the settings file says they were. Window thread.
#pragma once

#include <QPoint>
#include <string>

class QWidget;

namespace tarvolin {

enum class WindowLayout {
    Default,        // side by side on the available screen, from their sizes, sizes unchanged
    LeftTop,        // every window at (0, 0)
    LastPositions,  // the stored placements of the main, DMX512 Output and Info Bar windows
};

// Where a window with no stored place of its own starts before the first "Default" layout (which
// a first run applies once its windows exist) puts them side by side.
struct DefaultPlaces {
    static constexpr QPoint main{35, 15};
    static constexpr QPoint output{35, 655};
    static constexpr QPoint infoBar{485, 15};
    static constexpr QPoint scene{255, 280};
    static constexpr QPoint audio{485, 254};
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

}  // namespace tarvolin
