/*
 * Asks where an inserted scene or chase shall land and hands back a first channel, a drift and
 * flags. prepare() fills the form for one use, the user edits it, and onOk() reads both fields and
 * refuses to close while either is out of range. The caller fetches the results after exec();
 * after a cancel they hold what prepare() or a refused OK left there.
 */
#include "scenes/windows/scene_drift_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dmx/c_number.h"
#include "platform/user_messages.h"

namespace tarvolin {

namespace {

// A number typed into the dialog, kept within int so that huge text cannot wrap into range.
int ReadInt(const QLineEdit& edit) {
    // Parsed in 64 bits and clamped before the cast: 4294967297 cast straight to int would become
    // 1, a valid channel, while 1000000 fails the range checks in onOk().
    const std::int64_t v = ParseCNumber(edit.text().toStdString());
    if (v > 1'000'000)
        return 1'000'000;
    if (v < -1'000'000)
        return -1'000'000;
    return static_cast<int>(v);
}

}  // namespace

SceneDriftDialog::SceneDriftDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Scene Drift"));
    auto* grid = new QGridLayout;
    auto* firstLabel = new QLabel(QStringLiteral("Set &first DMX512 channel (1 to 512):"));
    grid->addWidget(firstLabel, 0, 0);
    first_ = new QLineEdit;
    firstLabel->setBuddy(first_);
    first_->setMaxLength(3);
    grid->addWidget(first_, 0, 1);
    auto* driftLabel = new QLabel(QStringLiteral("Set &drift origin scene (-511 to 511):"));
    grid->addWidget(driftLabel, 1, 0);
    driftEdit_ = new QLineEdit;
    driftLabel->setBuddy(driftEdit_);
    // One character more than the first channel gets, for the sign of "-511".
    driftEdit_->setMaxLength(4);
    grid->addWidget(driftEdit_, 1, 1);
    invert_ = new QCheckBox(QStringLiteral("&Invert scene"));
    append_ = new QCheckBox(QStringLiteral("&Append Chase"));
    grid->addWidget(invert_, 2, 0);
    grid->addWidget(append_, 3, 0);

    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(ok_, &QPushButton::clicked, this, &SceneDriftDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Gives the fields valid numbers from the start.
    prepare(Form::Scene, 1, 0);
}

void SceneDriftDialog::prepare(Form form, int firstChannel, int drift) {
    // The members are set along with the fields, so a plain cancel hands back the numbers that
    // were offered.
    firstChannel_ = firstChannel;
    drift_ = drift;
    flags_ = 0;
    first_->setText(QString::number(firstChannel));
    driftEdit_->setText(QString::number(drift));
    const bool chase = form == Form::Chase;
    append_->setVisible(chase);
    if (!chase)
        append_->setChecked(false);
    setWindowTitle(chase ? QStringLiteral("Chase Drift") : QStringLiteral("Scene Drift"));
}

void SceneDriftDialog::onOk() {
    firstChannel_ = ReadInt(*first_);
    if (firstChannel_ < 1 || firstChannel_ > 512) {
        userMessages().show("Bad first channel!", kMessageTitle, MessageIcon::Warning,
                            MessageButtons::Ok);
        // Returning without accept() keeps the dialog open with the typed text, ready to be
        // corrected.
        return;
    }
    drift_ = ReadInt(*driftEdit_);
    if (drift_ < -511 || drift_ > 511) {
        userMessages().show("Bad drift!", kMessageTitle, MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // The scene form unchecks the hidden "Append Chase" box, so its state always counts.
    flags_ = (invert_->isChecked() ? kInvertScene : 0) | (append_->isChecked() ? kAppendChase : 0);
    accept();
}

}  // namespace tarvolin
