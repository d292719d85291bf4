#include "audio/windows/manual_bpm_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "audio/manual_bpm.h"
#include "platform/clock.h"

namespace tarvolin {
namespace {

QString tempoText(double bpm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", bpm);
    return QString::fromLatin1(text);
}

}  // namespace

ManualBpmWindow::ManualBpmWindow(ManualBpm& tempo, EngineClock& clock, std::string settingsPath,
                                 QWidget* parent)
    : PlacedDialog(std::move(settingsPath), "WindowPos_ManualBPM", parent),
      tempo_(tempo),
      clock_(clock) {
    setWindowTitle(QStringLiteral("Manual BPM"));
    tempo_.created(clock_);

    edit_ = new QLineEdit(tempoText(60000.0 / tempo_.beatPeriodMs()), this);
    edit_->setMaxLength(10);
    // Every change goes to the tempo, the window's own ones included: it knows which of them to
    // leave unread.
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { tempo_.editChanged(text.toStdString()); });
    plus_ = new QPushButton(QStringLiteral("+"), this);
    minus_ = new QPushButton(QStringLiteral("-"), this);
    useManual_ = new QCheckBox(QStringLiteral("Use manual BPM"), this);
    useManual_->setChecked(tempo_.useManual());
    tap_ = new QPushButton(QStringLiteral("Beat / Start"), this);
    for (QPushButton* b : {plus_, minus_})
        b->setAutoDefault(false);
    tap_->setDefault(true);
    connect(plus_, &QPushButton::clicked, this, [this] { step(0.1); });
    connect(minus_, &QPushButton::clicked, this, [this] { step(-0.1); });
    connect(useManual_, &QCheckBox::toggled, this, [this](bool on) { tempo_.setUseManual(on); });
    connect(tap_, &QPushButton::clicked, this, [this] { tap(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("BPM:"), this), 0, 0);
    grid->addWidget(edit_, 0, 1);
    grid->addWidget(plus_, 0, 2);
    grid->addWidget(minus_, 0, 3);
    grid->addWidget(useManual_, 1, 0, 1, 4);
    grid->addWidget(tap_, 2, 0, 1, 4);
    tap_->setMinimumHeight(tap_->sizeHint().height() * 2);
}

void ManualBpmWindow::tap() {
    showOwnText(tempo_.tap(clock_));
}

void ManualBpmWindow::step(double delta) {
    showOwnText(tempo_.step(edit_->text().toStdString(), delta));
}

void ManualBpmWindow::showOwnText(const std::string& text) {
    // The tempo expects to hear of the change its own text causes, and to leave it unread; the
    // edit stays silent when the text is the one it already shows, so it is told directly.
    {
        const QSignalBlocker quiet(edit_);
        edit_->setText(QString::fromStdString(text));
    }
    tempo_.editChanged(text);
}

}  // namespace tarvolin
