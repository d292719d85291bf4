// The main window's DMX setting windows: the output speed limit, the output channel ranges of
// OUT 1 and OUT 2, the receiving channels of the DMX input and the network outputs.
#include <QAction>
#include <QMenu>

#include "dmx/interface_menus.h"
#include "dmx/speed_limit.h"
#include "dmx/usb_dmx_interface.h"
#include "dmx/windows/network_output_window.h"
#include "dmx/windows/output_channels_dialog.h"
#include "dmx/windows/output_speed_dialog.h"
#include "dmx/windows/receiving_channels_dialog.h"
#include "ui/main_window.h"
#include "ui/window_layouts.h"

namespace tarvolin {

namespace {
constexpr int kSpeedDmxCommand = 32802;
constexpr int kNetworkOutputCommand = 32890;
}  // namespace

void MainWindow::buildDmxWindowMenus() {
    speedAction_ = configMenu_->addAction(QStringLiteral("&Speed DMX Output"));
    speedAction_->setData(kSpeedDmxCommand);
    connect(speedAction_, &QAction::triggered, this, &MainWindow::onSpeedDmx);
    QAction* network = configMenu_->addAction(QString::fromUtf8("&Network Output\u2026"));
    network->setData(kNetworkOutputCommand);
    connect(network, &QAction::triggered, this, &MainWindow::onNetworkOutput);
}

void MainWindow::onNetworkOutput() {
    if (!networkWindow_) {
        networkWindow_ =
            new NetworkOutputWindow(show_.liveNetworkOutputs(), show_.programDirectory(), this);
        networkWindow_->setFirstPlacement([this](QWidget& w) { PlaceFirstTime(w, this); });
    }
    networkWindow_->openWindow();
}

void MainWindow::onSpeedDmx() {
    OutputSpeedDialog dialog(*speed_, this);
    dialog.exec();
}

void MainWindow::onChannelWindowCommand(int command) {
    if (!usb_) {
        return;
    }
    if (command == InterfaceMenus::kInChannels) {
        if (!receivingWindow_) {
            receivingWindow_ = new ReceivingChannelsDialog(usb_->input, this);
            // "config.dat" keeps what the receiver reads, refused entries' changes included.
            connect(receivingWindow_, &ReceivingChannelsDialog::receiveSettingsChanged, this,
                    [this] {
                        config_.receiveCount = usb_->input.receiveCount.load();
                        config_.receiveFirst = usb_->input.receiveFirst.load();
                    });
        }
        receivingWindow_->openWindow();
        return;
    }
    if (command != InterfaceMenus::kOut1Channels && command != InterfaceMenus::kOut2Channels) {
        return;
    }
    const bool out1 = command == InterfaceMenus::kOut1Channels;
    std::int32_t first = (out1 ? usb_->out1First : usb_->out2First).load();
    std::int32_t last = (out1 ? usb_->out1Last : usb_->out2Last).load();
    OutputChannelsDialog dialog(first, last, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Stored with the output's frame buffers cleared under the output's own lock, so the cycle
    // never sends a frame with half a window or stale slots beyond the new one.
    usb_->SetOutputWindow(out1 ? 1 : 2, first, last);
    (out1 ? config_.out1First : config_.out2First) = first;
    (out1 ? config_.out1Last : config_.out2Last) = last;
}

}  // namespace tarvolin
