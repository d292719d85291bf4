#include "dmx/windows/receiving_channels_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "dmx/dmx_input.h"
#include "platform/user_messages.h"

namespace tarvolin {

namespace {
constexpr const char* kCaption = "Tarvolin";
}  // namespace

ReceivingChannelsDialog::ReceivingChannelsDialog(DmxReceiver& receiver, QWidget* parent)
    : QDialog(parent), receiver_(receiver) {
    setWindowTitle(QStringLiteral("Receiving channels"));
    setObjectName(QStringLiteral("maxDmxRcvDialog"));

    auto* countLabel = new QLabel(QStringLiteral("Max DMX channels receiving:"), this);
    countLabel->setGeometry(12, 14, 180, 20);
    countEdit_ = new QLineEdit(QString::number(receiver_.receiveCount.load()), this);
    countEdit_->setObjectName(QStringLiteral("1024"));
    countEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    countEdit_->setGeometry(196, 12, 70, 24);
    auto* firstLabel = new QLabel(QStringLiteral("First DMX channel:"), this);
    firstLabel->setGeometry(12, 46, 180, 20);
    firstEdit_ = new QLineEdit(QString::number(receiver_.receiveFirst.load()), this);
    firstEdit_->setObjectName(QStringLiteral("1025"));
    firstEdit_->setGeometry(196, 44, 70, 24);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setGeometry(40, 82, 86, 26);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    cancel_->setGeometry(150, 82, 86, 26);
    connect(ok_, &QPushButton::clicked, this, &ReceivingChannelsDialog::onOk);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(280, 118);
}

void ReceivingChannelsDialog::openWindow() {
    show();
    raise();
    activateWindow();
}

void ReceivingChannelsDialog::onOk() {
    const std::string message = ApplyReceivingChannels(receiver_, countEdit_->text().toStdString(),
                                                       firstEdit_->text().toStdString());
    emit receiveSettingsChanged();
    if (!message.empty()) {
        userMessages().show(message, kCaption, MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    accept();
}

}  // namespace tarvolin
