// The sound input's reserve: the "Reserve Audio Input" item of the "Configuration" menu.
#include "ui/tarvolin_dlg.h"

#include <QAction>
#include <QMenu>

namespace tarvolin {

namespace {
constexpr int kReserveAudioInputCommand = 32804;
}  // namespace

void CTarvolinDlg::buildReserveInputItem() {
    reserveInputAction_ = configMenu_->addAction(QStringLiteral("Reserve Audio Input"));
    reserveInputAction_->setData(kReserveAudioInputCommand);
    reserveInputAction_->setCheckable(true);
    connect(reserveInputAction_, &QAction::triggered, this, &CTarvolinDlg::OnReserveAudioInput);
}

void CTarvolinDlg::OnReserveAudioInput() {
    // The check mark is the state: a triggered checkable action has already toggled it.
    options_.devices->chooseReserveInput(reserveInputAction_->isChecked());
}

}  // namespace tarvolin
