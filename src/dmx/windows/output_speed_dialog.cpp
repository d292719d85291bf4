/*
 * Shows the speed tables as two slider positions and a text list of exempt channels, and writes
 * them back on Apply or OK. The constructor ends with initControls(), which reads the tables once;
 * onApply() turns the controls into a complete new set and copies it over the old one. No earlier
 * values are kept, so Cancel after an Apply closes the window without undoing it.
 */
#include "dmx/windows/output_speed_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "dmx/speed_limit.h"

namespace tarvolin {

namespace {

// Bare slider positions, 1 to 8, are what SpeedSliderPosition returns and ApplySpeedSettings
// receives, so a change to either end has to agree with those conversions.
constexpr int kSliderFirst = 1;
constexpr int kSliderLast = 8;

QSlider* makeSlider(QWidget* parent, const char* name) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(kSliderFirst, kSliderLast);
    // Qt's default page step of 10 would cross the whole range at once; with 1, a page step from
    // position 3 goes to 4.
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    return slider;
}

}  // namespace

OutputSpeedDialog::OutputSpeedDialog(SpeedTables& tables, QWidget* parent)
    : QDialog(parent), tables_(tables) {
    setWindowTitle(QStringLiteral("DMX Output Speed"));
    setObjectName(QStringLiteral("speedDmxDialog"));

    auto* group = new QGroupBox(QStringLiteral("DMX Speed"), this);
    auto* upLabel = new QLabel(QStringLiteral("Maximum &Up DMX Output Speed:"), group);
    up_ = makeSlider(group, "1012");
    upLabel->setBuddy(up_);
    auto* upPercent = new QLabel(QStringLiteral("(100 %)"), group);
    upPercent->setObjectName(QStringLiteral("1103"));

    auto* downLabel = new QLabel(QStringLiteral("Maximum &Down DMX Output Speed:"), group);
    down_ = makeSlider(group, "1013");
    downLabel->setBuddy(down_);
    auto* downPercent = new QLabel(QStringLiteral("(100 %)"), group);
    downPercent->setObjectName(QStringLiteral("1104"));

    auto* excludeLabel = new QLabel(QStringLiteral("&Exclude from DMX Output Speed:"), group);
    // There is no validator here: the text goes to ApplySpeedSettings just as typed, empty
    // included.
    exclude_ = new QLineEdit(group);
    exclude_->setObjectName(QStringLiteral("1024"));
    excludeLabel->setBuddy(exclude_);
    auto* hint = new QLabel(QStringLiteral("(example: 10,11,512 )"), group);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    apply_ = new QPushButton(QStringLiteral("&Apply"), this);
    apply_->setObjectName(QStringLiteral("3"));
    apply_->setAutoDefault(false);

    auto* grid = new QGridLayout(group);
    grid->addWidget(upLabel, 0, 0, 1, 2);
    grid->addWidget(up_, 1, 0);
    grid->addWidget(upPercent, 1, 1);
    grid->addWidget(downLabel, 2, 0, 1, 2);
    grid->addWidget(down_, 3, 0);
    grid->addWidget(downPercent, 3, 1);
    grid->addWidget(excludeLabel, 4, 0, 1, 2);
    grid->addWidget(exclude_, 5, 0, 1, 2);
    grid->addWidget(hint, 6, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(group);
    column->addLayout(buttons);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Applying comes first, so the tables already hold the new limits when the dialog reports
    // acceptance. onApply() returns no verdict, so OK closes the window whatever was typed.
    connect(ok_, &QPushButton::clicked, this, [this] {
        onApply();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &OutputSpeedDialog::onApply);

    // Has to come after the sliders and the edit are created, as it writes to all three.
    initControls();
}

// Both sliders are read from the single entry kSliderEntry, not from a channel that may be exempt.
// setValue() clamps to the slider's range, so a position outside 1 to 8 would show as the nearer
// end.
void OutputSpeedDialog::initControls() {
    up_->setValue(SpeedSliderPosition(tables_.rise(SpeedTables::kSliderEntry)));
    down_->setValue(SpeedSliderPosition(tables_.fall(SpeedTables::kSliderEntry)));
    exclude_->setText(QString::fromStdString(ExclusionListText(tables_)));
}

void OutputSpeedDialog::onApply() {
    // Worked out on a copy first: applied in place, an exempt channel would be limited by the new
    // slider value until its exemption was written back, and a running cycle could catch it so.
    // Copied over, each entry goes straight from its old value to its new one.
    SpeedTables next;
    ApplySpeedSettings(next, up_->value(), down_->value(), exclude_->text().toStdString());
    // The tables change entry by entry, rise before fall, so a cycle running meanwhile may meet
    // new limits on some entries and old ones on the rest.
    for (int entry = 0; entry < SpeedTables::kEntries; ++entry) {
        tables_.setRise(entry, next.rise(entry));
        tables_.setFall(entry, next.fall(entry));
    }
}

}  // namespace tarvolin
