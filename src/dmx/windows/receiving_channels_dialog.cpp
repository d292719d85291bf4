/*
 * Edits the receive settings of a receiver that may be running. onOk() passes both texts to
 * ApplyReceivingChannels together with the receiver itself, not copies, then announces the change,
 * and only then either reports a refusal or closes. The edits are filled from the receiver in the
 * constructor alone, so settings changed elsewhere later do not show up in them.
 */
#include "dmx/windows/receiving_channels_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dmx/dmx_input.h"
#include "platform/user_messages.h"
#include "ui/window_title.h"

namespace tarvolin {

namespace {
constexpr const char* kCaption = "Tarvolin";
}  // namespace

ReceivingChannelsDialog::ReceivingChannelsDialog(DmxReceiver& receiver, QWidget* parent)
    : QDialog(parent), receiver_(receiver) {
    setWindowTitle(QStringLiteral("Receiving channels"));
    setObjectName(QStringLiteral("maxDmxRcvDialog"));

    auto* countLabel = new QLabel(QStringLiteral("&Max DMX channels receiving:"), this);
    countEdit_ = new QLineEdit(QString::number(receiver_.receiveCount.load()), this);
    countEdit_->setObjectName(QStringLiteral("1024"));
    countEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    auto* firstLabel = new QLabel(QStringLiteral("&First DMX channel:"), this);
    // Unlike the count, this edit has no validator: a minus sign or other text can be typed and is
    // left to ApplyReceivingChannels.
    firstEdit_ = new QLineEdit(QString::number(receiver_.receiveFirst.load()), this);
    firstEdit_->setObjectName(QStringLiteral("1025"));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &ReceivingChannelsDialog::onOk);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Measured with a minus sign because the first channel may be typed with one; both edits share
    // the width so that they line up.
    const int fieldWidth = countEdit_->fontMetrics().horizontalAdvance(QStringLiteral("-00000")) +
                           2 * countEdit_->fontMetrics().averageCharWidth();
    countEdit_->setFixedWidth(fieldWidth);
    firstEdit_->setFixedWidth(fieldWidth);
    auto* form = new QFormLayout;
    countLabel->setBuddy(countEdit_);
    firstLabel->setBuddy(firstEdit_);
    form->addRow(countLabel, countEdit_);
    form->addRow(firstLabel, firstEdit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
    KeepTitleVisible(*this);
    setFixedHeight(sizeHint().height());
}

// Closing through accept() or reject() only hides the window, so show() brings the same edits
// back. When it is already open, show() changes nothing, and the other two calls lift it above
// other windows and ask for the keyboard focus.
void ReceivingChannelsDialog::openWindow() {
    show();
    raise();
    activateWindow();
}

void ReceivingChannelsDialog::onOk() {
    const std::string message = ApplyReceivingChannels(receiver_, countEdit_->text().toStdString(),
                                                       firstEdit_->text().toStdString());
    // Emitted ahead of the message, so listeners can follow the receiver's state without waiting
    // for the user to answer it.
    emit receiveSettingsChanged();
    if (!message.empty()) {
        userMessages().show(message, kCaption, MessageIcon::Information, MessageButtons::Ok);
        // Leaves the window open with the refused text still in the edits, ready to be corrected.
        return;
    }
    accept();
}

}  // namespace tarvolin
