/*
 * Keeps a list of addresses and a drawn block of nine switches showing the same address. A pick or
 * typed text in the list goes to the switches through setValue, which emits nothing back. A click
 * on a switch comes out as addressClicked and is written to the list with the list's signals
 * blocked, so neither direction loops. The picture beside them opens the homepage.
 */
#include "scenes/windows/dip_switch_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>

#include "scenes/windows/address_list.h"
#include "scenes/windows/dip_switch.h"
#include "ui/shell_open.h"

namespace tarvolin {

namespace {

// A device's address switch block, drawn: the program ships no picture files.
QPixmap SwitchPicture(int side) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 48 by 48 grid and scaled to the picture, so a side of 96
    // doubles every length.
    painter.scale(side / 48.0, side / 48.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawRoundedRect(QRectF(2, 10, 44, 28), 4, 4);
    painter.setBrush(Qt::white);
    for (int k = 0; k < 5; ++k)
        painter.drawRect(QRectF(7 + 7.5 * k, k % 2 ? 26 : 15, 5, 8));
    return picture;
}

}  // namespace

DipSwitchDialog::DipSwitchDialog(const QString& homepage, QWidget* parent)
    : QDialog(parent), homepage_(homepage) {
    setWindowTitle(QStringLiteral("Dip Switch"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(220, 230, 255));
    setPalette(background);

    picture_ = new QPushButton;
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setFlat(true);
    picture_->setAutoDefault(false);
    picture_->setCursor(Qt::PointingHandCursor);
    picture_->setToolTip(homepage_);
    const int side = fontMetrics().height() * 3;
    // Drawn at twice the icon size, so it stays sharp on screens that put two pixels into one
    // unit.
    picture_->setIcon(QIcon(SwitchPicture(side * 2)));
    picture_->setIconSize(QSize(side, side));
    connect(picture_, &QPushButton::clicked, this, [this] { ShellOpen(homepage_.toStdString()); });

    dip_ = new DipSwitch;
    dip_->setBackground(QColor(160, 179, 255));
    dip_->setShowNumber(false);
    list_ = new AddressList;
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture_, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(dip_, 0, 1, 1, 2);
    layout->addWidget(list_, 1, 1);
    layout->addWidget(close, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Nothing is connected yet, so the list's change does not reach the switches and they are set
    // by their own call.
    list_->selectNumber(1);
    dip_->setValue(1);
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            dip_->setValue(index + 1);
    });
    connect(list_, &QComboBox::editTextChanged, this, [this] { showTypedAddress(); });
    connect(dip_, &DipSwitch::addressClicked, this, &DipSwitchDialog::selectClickedAddress);
}

void DipSwitchDialog::showTypedAddress() {
    // Clamped while still 64 bits wide, so the cast to int cannot wrap: 5000000000 becomes 4096,
    // which shows as 511, and a number below zero becomes -1, all OFF.
    dip_->setValue(static_cast<int>(std::clamp<std::int64_t>(list_->number(), -1, 4096)));
}

void DipSwitchDialog::selectClickedAddress(int address) {
    // The list's own change would redraw the switches from the entry it selects: same address.
    const QSignalBlocker quiet(list_);
    list_->selectNumber(address);
}

}  // namespace tarvolin
