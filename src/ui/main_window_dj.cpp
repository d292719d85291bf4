// The DJ buttons' requests: the function keys, the keypad digits and "." toggle and step the
// show's DJ buttons, which the cycle plays.
#include "ui/main_window.h"

namespace tarvolin {

void MainWindow::onDjRequest(int index, int selector) {
    if (selector == 6 && index == 0x6E) {
        show_.stepDjButton();
    } else if (selector == 2) {
        const std::string project = show_.toggleDjButton(index);
        if (!project.empty()) {
            openDjProject(project);
        }
    }
    if (options_.djRequest) {
        options_.djRequest(index, selector);
    }
}

void MainWindow::openDjProject(const std::string& path) {
    // The project in use is kept first: under its own name, or after the question when it has
    // none (whose Cancel keeps it open).
    if (projectPath_.empty()) {
        if (askSaveChanges() == SaveResult::Cancelled) {
            return;
        }
    } else if (!saveProject(projectPath_)) {
        return;
    }
    loadProject(path, false, false);
}

}  // namespace tarvolin
