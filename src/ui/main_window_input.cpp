// The sound input's reserve: the "Reserve Audio Input" item of the "Configuration" menu.
#include "ui/main_window.h"

#include <QAction>
#include <QMenu>

namespace tarvolin {

namespace {
constexpr int kReserveAudioInputCommand = 32804;
}  // namespace

void MainWindow::buildReserveInputItem() {
    reserveInputAction_ = configMenu_->addAction(QStringLiteral("&Reserve Audio Input"));
    reserveInputAction_->setData(kReserveAudioInputCommand);
    reserveInputAction_->setCheckable(true);
    connect(reserveInputAction_, &QAction::triggered, this, &MainWindow::onReserveAudioInput);
}

void MainWindow::onReserveAudioInput() {
    // The check mark is the state: a triggered checkable action has already toggled it.
    options_.devices->chooseReserveInput(reserveInputAction_->isChecked());
}

}  // namespace tarvolin
