#include "ui/placed_dialog.h"

#include "ui/window_placement.h"

namespace tarvolin {

PlacedDialog::PlacedDialog(std::string settingsPath, std::string valueName, QWidget* parent)
    : QDialog(parent), settingsPath_(std::move(settingsPath)), valueName_(std::move(valueName)) {
    // Tips of a monitoring window show while another window has the focus too.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

PlacedDialog::~PlacedDialog() {
    // A window that never appeared has no place of its own; storing its default rectangle would
    // overwrite the one of the last run.
    if (opened_) {
        StorePlacement();
    }
}

void PlacedDialog::OpenWindow() {
    if (!opened_) {
        RestorePlacement();
        opened_ = true;
    }
    show();
    raise();
}

void PlacedDialog::StorePlacement() const {
    StoreWindowPlacementOf(*this, settingsPath_, valueName_);
}

bool PlacedDialog::RestorePlacement() {
    return RestoreWindowPlacement(*this, settingsPath_, valueName_);
}

void PlacedDialog::done(int result) {
    if (opened_) {
        StorePlacement();
    }
    QDialog::done(result);
    emit windowClosed();
}

}  // namespace tarvolin
