#include "ui/placed_dialog.h"

#include <QProxyStyle>

#include "ui/window_placement.h"

namespace tarvolin {

namespace {
// The application's style, with tips that show sooner: the values change while one watches.
class QuickTipStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return PlacedDialog::kTipDelayMs;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
}  // namespace

void PlacedDialog::useQuickTips(QWidget& control) {
    // One style for every control; it lives as long as the program, beyond any window using it.
    static QuickTipStyle* const style = new QuickTipStyle;
    control.setStyle(style);
}

PlacedDialog::PlacedDialog(std::string settingsPath, std::string valueName, QWidget* parent)
    : QDialog(parent), settingsPath_(std::move(settingsPath)), valueName_(std::move(valueName)) {
    // Tips of a monitoring window show while another window has the focus too.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

PlacedDialog::~PlacedDialog() {
    // A window that never appeared has no place of its own; storing its default rectangle would
    // overwrite the one of the last run.
    if (opened_) {
        storePlacement();
    }
}

void PlacedDialog::openWindow() {
    if (!opened_) {
        if (!restorePlacement() && firstPlacement_) {
            firstPlacement_(*this);
        }
        opened_ = true;
    }
    show();
    raise();
}

void PlacedDialog::storePlacement() const {
    StoreWindowPlacementOf(*this, settingsPath_, valueName_);
}

bool PlacedDialog::restorePlacement() {
    return RestoreWindowPlacement(*this, settingsPath_, valueName_);
}

void PlacedDialog::done(int result) {
    if (opened_) {
        storePlacement();
    }
    QDialog::done(result);
    emit windowClosed();
}

}  // namespace tarvolin
