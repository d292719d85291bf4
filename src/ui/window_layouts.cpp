#include "ui/window_layouts.h"

#include <QPoint>
#include <QWidget>

#include "persistence/settings_file.h"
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
}  // namespace

void ApplyWindowLayout(WindowLayout layout, const LayoutWindows& windows,
                       const std::string& settingsPath) {
    switch (layout) {
        case WindowLayout::Default:
            place(windows.main, DefaultPlaces::main);
            place(windows.output, DefaultPlaces::output);
            place(windows.infoBar, DefaultPlaces::infoBar);
            place(windows.scene, DefaultPlaces::scene);
            place(windows.audio, DefaultPlaces::audio);
            break;
        case WindowLayout::LeftTop:
            for (QWidget* window :
                 {windows.main, windows.output, windows.infoBar, windows.scene, windows.audio}) {
                place(window, QPoint(0, 0));
            }
            break;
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
