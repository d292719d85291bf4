// The DJ buttons: the DJ Buttons window, and the requests of its buttons, the function keys, the
// keypad digits and "." that toggle and step the show's DJ buttons, which the cycle plays.
#include <QAction>
#include <QMenu>

#include "persistence/settings_file.h"
#include "scenes/dj_button_settings.h"
#include "scenes/windows/dj_window.h"
#include "ui/main_window.h"
#include "ui/window_layouts.h"

namespace tarvolin {

void MainWindow::buildDjMenu() {
    djAction_ = windowsMenu_->addAction(QStringLiteral("D&J Buttons"));
    djAction_->setCheckable(true);
    djAction_->setData(32808);
    connect(djAction_, &QAction::triggered, this, &MainWindow::onDjButtons);
}

void MainWindow::onDjButtons() {
    if (!djWindow_) {
        djWindow_ = new DjWindow(show_.djButtons(), records_.djFilePath,
                                 SettingsFile::PathIn(options_.programDirectory), {}, this);
        connect(djWindow_, &DjWindow::toggleRequested, this,
                [this](int index) { onDjRequest(index, 2); });
        connect(djWindow_, &DjWindow::stepRequested, this, [this] {
            onDjRequest(RequestKey::KeypadDecimal, static_cast<int>(RequestSelector::Keypad));
        });
        connect(djWindow_, &DjWindow::windowClosed, this, [this] { djAction_->setChecked(false); });
        djWindow_->setFirstPlacement([this](QWidget& w) { PlaceFirstTime(w, this); });
    }
    djWindow_->refresh();
    djWindow_->openWindow();
    djAction_->setChecked(true);
}

void MainWindow::showDjButtonsOfProject(int rows) {
    if (rows <= 0) {
        if (djWindow_)
            djWindow_->refresh();
        return;
    }
    onDjButtons();
    djWindow_->setRows(rows);
}

void MainWindow::onDjRequest(int index, int selector) {
    if (selector == static_cast<int>(RequestSelector::Keypad) &&
        index == RequestKey::KeypadDecimal) {
        show_.stepDjButton();
        showDjState(true);
    } else if (selector == static_cast<int>(RequestSelector::ToggleDjButton)) {
        const std::string project = show_.toggleDjButton(index);
        showDjState(false);
        if (!project.empty()) {
            openDjProject(project);
        }
    }
    if (options_.djRequest) {
        options_.djRequest(index, selector);
    }
}

void MainWindow::showDjState(bool stepped) {
    if (!djWindow_)
        return;
    djWindow_->refresh();
    if (!stepped)
        return;
    // A stepped chase shows the step it has reached.
    const auto title = show_.djButtons().with([](std::array<DjButton, kDjButtons>& b, int&) {
        for (const DjButton& button : b)
            if (button.active)
                return button.content == kDjChase ? DjStepTitle(button) : DjWindowTitle(&button);
        return std::string();
    });
    if (!title.empty())
        djWindow_->showTitle(title);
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
