/*
 * Fills two edits from the caller's integers and lets CheckOutputRange judge the typed text when
 * OK is pressed. An empty message from the check means the pair is accepted; only then does onOk()
 * write both references and close. Cancel goes straight to QDialog::reject and leaves the
 * references alone.
 */
#include "dmx/windows/output_channels_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dmx/speed_limit.h"
#include "platform/user_messages.h"
#include "ui/window_title.h"

namespace tarvolin {

OutputChannelsDialog::OutputChannelsDialog(std::int32_t& first, std::int32_t& last, QWidget* parent)
    : QDialog(parent), first_(first), last_(last) {
    setWindowTitle(QStringLiteral("Output DMX Setting"));
    setObjectName(QStringLiteral("setDmxDialog"));

    // Keeps out signs and letters, but the pattern also matches an empty field and digits of any
    // length, so those still reach CheckOutputRange on OK.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto* firstLabel = new QLabel(QStringLiteral("&First channel output:"), this);
    firstEdit_ = new QLineEdit(QString::number(first), this);
    firstEdit_->setObjectName(QStringLiteral("1024"));
    firstEdit_->setValidator(digits);
    auto* lastLabel = new QLabel(QStringLiteral("&Last channel output:"), this);
    lastEdit_ = new QLineEdit(QString::number(last), this);
    lastEdit_->setObjectName(QStringLiteral("1025"));
    lastEdit_->setValidator(digits);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // With auto-default off, Enter still presses OK while Cancel has the focus.
    cancel->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &OutputChannelsDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const int fieldWidth = firstEdit_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                           2 * firstEdit_->fontMetrics().averageCharWidth();
    firstEdit_->setFixedWidth(fieldWidth);
    lastEdit_->setFixedWidth(fieldWidth);
    auto* form = new QFormLayout;
    firstLabel->setBuddy(firstEdit_);
    lastLabel->setBuddy(lastEdit_);
    form->addRow(firstLabel, firstEdit_);
    form->addRow(lastLabel, lastEdit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
    KeepTitleVisible(*this);
    // Taken once the layouts are filled, since the size hint comes from their rows; the width
    // stays adjustable.
    setFixedHeight(sizeHint().height());
    firstEdit_->setFocus();
    firstEdit_->selectAll();
}

void OutputChannelsDialog::onOk() {
    // The check works on these copies, so whatever it writes before refusing an entry never
    // reaches the caller's values.
    std::int32_t first = first_;
    std::int32_t last = last_;
    const std::string message = CheckOutputRange(firstEdit_->text().toStdString(),
                                                 lastEdit_->text().toStdString(), first, last);
    if (!message.empty()) {
        userMessages().show(message, "", MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    // Stored before accept(), so a caller resuming when the dialog closes finds the new pair.
    first_ = first;
    last_ = last;
    accept();
}

}  // namespace tarvolin
