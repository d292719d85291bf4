#include "ui/find_dmx_channel_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "scenes/scene_data.h"
#include "symptoms/find_dmx_channel.h"

namespace tarvolin {

FindDmxChannelDialog::FindDmxChannelDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find Used DMX Channel"));
    setObjectName(QStringLiteral("findDmxDialog"));

    auto* label = new QLabel(QStringLiteral("Select DMX Channel:"), this);
    label->setGeometry(10, 12, 140, 20);
    channels_ = new QComboBox(this);
    channels_->setObjectName(QStringLiteral("channelList"));
    channels_->setEditable(true);
    // A typed entry is read as typed: no completion to a listed channel and nothing added.
    channels_->setCompleter(nullptr);
    channels_->setInsertPolicy(QComboBox::NoInsert);
    for (int c = 1; c <= kDmxChannels; ++c) {
        channels_->addItem(QString::number(c));
    }
    channels_->setCurrentIndex(0);
    channels_->setGeometry(150, 10, 80, 24);
    channels_->setMaxVisibleItems(16);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setGeometry(60, 46, 80, 24);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(150, 46, 80, 24);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(250, 80);
    channels_->setFocus();
    channels_->lineEdit()->selectAll();
}

int FindDmxChannelDialog::channel() const {
    const int index = channels_->currentIndex();
    const QString text = channels_->currentText();
    if (index >= 0 && text == channels_->itemText(index)) {
        return index + 1;
    }
    return ChannelFromTypedText(text.toStdString());
}

}  // namespace tarvolin
