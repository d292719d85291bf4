/*
 * Asks for a DMX channel through an editable list of all channels. The constructor fills the list
 * and connects the buttons to accept and reject; channel() then reads either the chosen entry or
 * the typed text.
 */
#include "ui/find_dmx_channel_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "scenes/scene_data.h"
#include "symptoms/find_dmx_channel.h"
#include "ui/window_title.h"

namespace tarvolin {

FindDmxChannelDialog::FindDmxChannelDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find Used DMX Channel"));
    setObjectName(QStringLiteral("findDmxDialog"));

    auto* label = new QLabel(QStringLiteral("&Select DMX Channel:"), this);
    channels_ = new QComboBox(this);
    channels_->setObjectName(QStringLiteral("channelList"));
    channels_->setEditable(true);
    // A typed entry is read as typed: no completion to a listed channel and nothing added.
    channels_->setCompleter(nullptr);
    channels_->setInsertPolicy(QComboBox::NoInsert);
    // Entries stand in channel order from 1, so channel() can take index + 1 as the channel.
    // Another order would break that.
    for (int c = 1; c <= kDmxChannels; ++c) {
        channels_->addItem(QString::number(c));
    }
    channels_->setCurrentIndex(0);
    channels_->setMaxVisibleItems(16);
    label->setBuddy(channels_);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(channels_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addLayout(buttons);
    KeepTitleVisible(*this);
    channels_->setFocus();
    // The first entry is selected as text, so typing replaces it at once.
    channels_->lineEdit()->selectAll();
}

int FindDmxChannelDialog::channel() const {
    const int index = channels_->currentIndex();
    const QString text = channels_->currentText();
    // The index can still point to the old entry while other text is typed, so it counts only when
    // the texts agree. With entry "1" current and "7" typed, the texts differ and the typed 7 is
    // read instead.
    if (index >= 0 && text == channels_->itemText(index)) {
        return index + 1;
    }
    return ChannelFromTypedText(text.toStdString());
}

}  // namespace tarvolin
