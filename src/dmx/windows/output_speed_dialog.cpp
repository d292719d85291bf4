#include "dmx/windows/output_speed_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "dmx/speed_limit.h"

namespace tarvolin {

namespace {

constexpr int kSliderFirst = 1;
constexpr int kSliderLast = 8;

QSlider* makeSlider(QWidget* parent, const char* name, int y) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(kSliderFirst, kSliderLast);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setGeometry(20, y, 230, 26);
    return slider;
}

}  // namespace

OutputSpeedDialog::OutputSpeedDialog(SpeedTables& tables, QWidget* parent)
    : QDialog(parent), tables_(tables) {
    setWindowTitle(QStringLiteral("DMX Output Speed"));
    setObjectName(QStringLiteral("speedDmxDialog"));

    auto* group = new QGroupBox(QStringLiteral("DMX Speed"), this);
    group->setGeometry(8, 6, 324, 222);
    auto* upLabel = new QLabel(QStringLiteral("Maximum Up DMX Output Speed:"), this);
    upLabel->setGeometry(20, 26, 300, 18);
    up_ = makeSlider(this, "1012", 46);
    auto* upPercent = new QLabel(QStringLiteral("(100 %)"), this);
    upPercent->setObjectName(QStringLiteral("1103"));
    upPercent->setGeometry(260, 50, 60, 18);

    auto* downLabel = new QLabel(QStringLiteral("Maximum Down DMX Output Speed:"), this);
    downLabel->setGeometry(20, 82, 300, 18);
    down_ = makeSlider(this, "1013", 102);
    auto* downPercent = new QLabel(QStringLiteral("(100 %)"), this);
    downPercent->setObjectName(QStringLiteral("1104"));
    downPercent->setGeometry(260, 106, 60, 18);

    auto* excludeLabel = new QLabel(QStringLiteral("Exclude from DMX Output Speed:"), this);
    excludeLabel->setGeometry(20, 140, 300, 18);
    exclude_ = new QLineEdit(this);
    exclude_->setObjectName(QStringLiteral("1024"));
    exclude_->setGeometry(20, 160, 300, 24);
    auto* hint = new QLabel(QStringLiteral("(example: 10,11,512 )"), this);
    hint->setGeometry(20, 190, 300, 18);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setGeometry(30, 238, 86, 26);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    cancel_->setGeometry(126, 238, 86, 26);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_->setObjectName(QStringLiteral("3"));
    apply_->setAutoDefault(false);
    apply_->setGeometry(222, 238, 86, 26);
    connect(ok_, &QPushButton::clicked, this, [this] {
        onApply();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &OutputSpeedDialog::onApply);

    setFixedSize(340, 274);
    initControls();
}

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
    for (int entry = 0; entry < SpeedTables::kEntries; ++entry) {
        tables_.setRise(entry, next.rise(entry));
        tables_.setFall(entry, next.fall(entry));
    }
}

}  // namespace tarvolin
