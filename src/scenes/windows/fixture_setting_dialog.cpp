/*
 * Edits one fixture record through a name field, two number lists and a set of DIP switches, and
 * leaves the record alone until accept() has checked the values. The constructor fills the widgets
 * first and connects the address signals afterwards; from then on the address list drives the
 * switches, and a click on the switches drives the list. chooseFromLibrary() only fills in fields
 * and remembers the mode in choice_. accept() stores the record and then applies that mode, in
 * this order.
 */
#include "scenes/windows/fixture_setting_dialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/user_messages.h"
#include "scenes/fixture_patch.h"
#include "scenes/windows/address_list.h"
#include "scenes/windows/dip_switch.h"

namespace tarvolin {

namespace {

constexpr const char* kTitle = "Patch Setting";

}  // namespace

FixtureSettingDialog::FixtureSettingDialog(FixtureRecord& fixture, ToolTipTexts* channelNames,
                                           AxisChannelSets* axis,
                                           std::vector<std::string> libraryFolders, QWidget* parent)
    : QDialog(parent),
      fixture_(fixture),
      channelNames_(channelNames),
      axis_(axis),
      libraryFolders_(std::move(libraryFolders)) {
    setWindowTitle(QStringLiteral("Fixture Setting"));
    setModal(true);

    name_ = new QLineEdit;
    auto* nameGroup = new QGroupBox(QStringLiteral("Button text"));
    auto* nameBox = new QHBoxLayout(nameGroup);
    nameBox->addWidget(name_);

    address_ = new AddressList;
    channels_ = new AddressList;
    auto* addressGroup = new QGroupBox(QStringLiteral("DMX512 Address Select"));
    auto* addressForm = new QFormLayout(addressGroup);
    addressForm->addRow(QStringLiteral("Start DMX512 Address:"), address_);
    addressForm->addRow(QStringLiteral("DMX512 Channels:"), channels_);

    dip_ = new DipSwitch;
    dip_->setBackground(QColor(160, 179, 255));
    dip_->setShowNumber(false);
    auto* dipGroup = new QGroupBox(QStringLiteral("DIP Switch"));
    auto* dipBox = new QVBoxLayout(dipGroup);
    dipBox->addWidget(dip_);

    library_ = new QPushButton(QStringLiteral("From library…"));
    // With auto-default off here and on the other two buttons, Enter goes to OK whichever of them
    // has the focus.
    library_->setAutoDefault(false);
    auto* clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(fontMetrics().height());
    buttons->addWidget(clearButton);
    buttons->addWidget(library_);
    buttons->addStretch(1);

    auto* fields = new QVBoxLayout;
    fields->addWidget(nameGroup);
    fields->addWidget(addressGroup);
    fields->addWidget(dipGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &FixtureSettingDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clearButton, &QPushButton::clicked, this, &FixtureSettingDialog::clear);
    connect(library_, &QPushButton::clicked, this, &FixtureSettingDialog::chooseFromLibrary);

    // What the record holds.
    address_->selectNumber(fixture_.firstAddress);
    // Both addresses are inclusive: 10 to 17 differ by 7 and make 8 channels. A last address below
    // the first shows as 0 channels.
    const int difference = fixture_.lastAddress - fixture_.firstAddress;
    channels_->selectNumber(difference >= 0 ? difference + 1 : 0);
    name_->setText(QString::fromStdString(fixture_.name));
    // Set by hand, since the signals that keep the switches in step are connected only below.
    dip_->setValue(fixture_.firstAddress);

    // List rows count from 0 and addresses from 1, so row 0 is address 1. An index of -1 means
    // that no row is current.
    connect(address_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            dip_->setValue(index + 1);
    });
    connect(address_, &QComboBox::editTextChanged, this, &FixtureSettingDialog::addressTyped);
    // The switches of a device in hand can be copied with the mouse.
    connect(dip_, &DipSwitch::addressClicked, this, [this](int address) {
        // Keeps the two connections above from answering a click on the switches by setting the
        // switches again. The block ends with the lambda.
        const QSignalBlocker quiet(address_);
        address_->selectNumber(address);
    });
}

// A typed address shows on the switches once it is valid; one outside 1..512 leaves them as they
// were and is refused by OK, so typing "0x10" is not interrupted by a complaint after its "0".
void FixtureSettingDialog::addressTyped() {
    // Compared as 64 bits before the cast, so a huge number cannot wrap into the valid range.
    const std::int64_t address = address_->number();
    if (address >= 1 && address <= kDmxChannels)
        dip_->setValue(static_cast<int>(address));
}

// Changes only the fields; the record keeps its values until OK.
void FixtureSettingDialog::clear() {
    name_->setText(QStringLiteral("Fixtures"));
    address_->selectNumber(1);
    channels_->selectNumber(8);
}

void FixtureSettingDialog::chooseFromLibrary() {
    // Reading a library of a thousand definitions from a cold disk takes a moment.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The constructor does the reading, so the wait cursor covers just this line and is gone
    // before the user has to work in the dialog.
    FixtureLibraryDialog library(libraryFolders_, this);
    QApplication::restoreOverrideCursor();
    // A cancelled choice leaves the fields and any mode chosen earlier as they were.
    if (library.exec() != QDialog::Accepted || !library.choice())
        return;
    choice_ = library.choice();
    // Name and channel count are proposals that can still be edited before OK. The start address
    // is left alone, as a definition does not carry one.
    name_->setText(QString::fromStdString(choice_->model));
    channels_->selectNumber(static_cast<int>(choice_->mode.channels.size()));
}

void FixtureSettingDialog::accept() {
    const std::int64_t start = address_->number();
    const std::int64_t count = channels_->number();
    if (start < 1 || start > kDmxChannels) {
        userMessages().inform("First select DMX address.", kTitle);
        return;
    }
    // A fixture running past channel 512 is usually a typing slip: the first OK says so and
    // leaves the dialog open to mend it; OK again with the same values stores them as they are.
    const std::pair<std::int64_t, std::int64_t> setting{start, count};
    // With 8 channels, start 505 gives 513 and passes, as the last channel is 512; start 506 gives
    // 514 and is warned about. The whole pair is compared, so changing either number brings the
    // warning back. Before the first warning the optional is empty and unequal to any pair.
    if (start + count > kDmxChannels + 1 && warnedSetting_ != setting) {
        warnedSetting_ = setting;
        userMessages().inform("Fixtures DMX channels are out of range", kTitle);
        return;
    }
    // Must precede the library step, which reads the address and channel count back from the
    // record.
    StoreFixtureSetting(fixture_, start, count, name_->text().toStdString());
    // One null pointer skips the whole step, names and axis sets alike.
    if (choice_ && channelNames_ && axis_) {
        ApplyLibraryMode(choice_->mode, fixture_.firstAddress, FixtureChannelCount(fixture_),
                         *channelNames_, *axis_);
        // Set nowhere else, so a cancelled dialog reports no renamed channels.
        namesChanged_ = true;
    }
    QDialog::accept();
}

}  // namespace tarvolin
