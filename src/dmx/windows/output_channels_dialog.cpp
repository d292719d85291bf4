#include "dmx/windows/output_channels_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "dmx/speed_limit.h"
#include "platform/user_messages.h"

namespace tarvolin {

OutputChannelsDialog::OutputChannelsDialog(std::int32_t& first, std::int32_t& last, QWidget* parent)
    : QDialog(parent), first_(first), last_(last) {
    setWindowTitle(QStringLiteral("Output DMX Setting"));
    setObjectName(QStringLiteral("setDmxDialog"));

    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto* firstLabel = new QLabel(QStringLiteral("First channel output:"), this);
    firstLabel->setGeometry(12, 14, 150, 20);
    firstEdit_ = new QLineEdit(QString::number(first), this);
    firstEdit_->setObjectName(QStringLiteral("1024"));
    firstEdit_->setValidator(digits);
    firstEdit_->setGeometry(166, 12, 70, 24);
    auto* lastLabel = new QLabel(QStringLiteral("Last channel output:"), this);
    lastLabel->setGeometry(12, 46, 150, 20);
    lastEdit_ = new QLineEdit(QString::number(last), this);
    lastEdit_->setObjectName(QStringLiteral("1025"));
    lastEdit_->setValidator(digits);
    lastEdit_->setGeometry(166, 44, 70, 24);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setGeometry(30, 82, 86, 26);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(132, 82, 86, 26);
    connect(ok_, &QPushButton::clicked, this, &OutputChannelsDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(250, 118);
    firstEdit_->setFocus();
    firstEdit_->selectAll();
}

void OutputChannelsDialog::onOk() {
    std::int32_t first = first_;
    std::int32_t last = last_;
    const std::string message = CheckOutputRange(firstEdit_->text().toStdString(),
                                                 lastEdit_->text().toStdString(), first, last);
    if (!message.empty()) {
        userMessages().show(message, "", MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    first_ = first;
    last_ = last;
    accept();
}

}  // namespace tarvolin
