/*
 * Copies the settings in use into the controls and reads the user's choice back from them as a new
 * OscSettings, leaving the one passed in untouched. OK runs accept(), which takes settings(),
 * parses both address fields and lets the dialog close only when neither reports a reason. Errors
 * reach the window through showProblem(), both the one given at construction and those of a
 * refused OK.
 */
#include "ui/osc_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/udp_sender.h"
#include "ui/error_text.h"
#include "ui/window_title.h"

namespace tarvolin {

OscSettingsDialog::OscSettingsDialog(const OscSettings& current, const QString& status,
                                     const QString& problem, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("OSC"));
    enable_ = new QCheckBox(QStringLiteral("&Take commands and send beats over OSC"), this);
    enable_->setChecked(current.enabled);
    port_ = new QSpinBox(this);
    port_->setRange(1, 65535);
    // A port below 1 becomes the default of a fresh OscSettings; the spin box would otherwise
    // clamp a 0 to 1 and offer that as the choice.
    port_->setValue(current.port >= 1 ? current.port : OscSettings{}.port);
    interface_ = new QComboBox(this);
    interface_->addItem(QStringLiteral("This computer only (127.0.0.1)"), QString());
    for (const Ipv4Interface& i : ListIpv4Interfaces()) {
        // The first entry already stands for the loopback interface.
        if (i.name == "lo")
            continue;
        // The text is for reading; the item's data holds the bare name, which findData() matches
        // below and settings() returns.
        interface_->addItem(
            QStringLiteral("%1 (%2)").arg(QString::fromStdString(i.name),
                                          QString::fromStdString(FormatIpv4(i.address))),
            QString::fromStdString(i.name));
    }
    interface_->addItem(QStringLiteral("Every interface"), QString::fromLatin1(kOscEveryInterface));
    int chosen = interface_->findData(QString::fromStdString(current.interfaceName));
    if (chosen < 0) {
        // An interface that is gone now: kept as chosen until the user picks another.
        interface_->addItem(QString::fromStdString(current.interfaceName),
                            QString::fromStdString(current.interfaceName));
        chosen = interface_->count() - 1;
    }
    interface_->setCurrentIndex(chosen);
    output_ = new QLineEdit(QString::fromStdString(current.output), this);
    output_->setPlaceholderText(QStringLiteral("HOST:PORT, empty for none"));
    acceptFrom_ = new QLineEdit(QString::fromStdString(current.acceptFrom), this);
    acceptFrom_->setPlaceholderText(QStringLiteral("the network listened on"));
    acceptFrom_->setToolTip(
        QStringLiteral("Addresses or ranges such as 192.168.1.0/24, separated by commas. Empty: "
                       "senders on the network of the interface listened on."));
    status_ = new QLabel(status, this);
    status_->setWordWrap(true);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    ShowAsError(*problem_);
    // The dialog is still hidden and has no layout, so this sets only the label's text and
    // visibility and skips the resizing.
    showProblem(problem);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Port:"), port_);
    form->addRow(QStringLiteral("&Listen on:"), interface_);
    form->addRow(QStringLiteral("&Accept from:"), acceptFrom_);
    form->addRow(QStringLiteral("&Send beats to:"), output_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &OscSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OscSettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enable_);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    connect(enable_, &QCheckBox::toggled, this, &OscSettingsDialog::updateEnabled);
    // setChecked() ran before the connection was made, so the first state is applied by hand.
    updateEnabled();
    KeepTitleVisible(*this);
}

// Disabled fields keep their contents and settings() still reads them, so switching OSC off does
// not clear the rest.
void OscSettingsDialog::updateEnabled() {
    for (QWidget* w : std::initializer_list<QWidget*>{port_, interface_, acceptFrom_, output_})
        w->setEnabled(enable_->isChecked());
}

void OscSettingsDialog::showProblem(const QString& problem) {
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    // A reason given while the dialog is up makes it taller rather than cut off.
    if (isVisible() && layout()) {
        // The label's text or visibility has just changed; the layout must take that in before it
        // is measured.
        layout()->activate();
        // Wrapped text needs more height in a narrower window, so the height is asked for the
        // current width. At a height of 300, a wanted 340 enlarges the dialog and a wanted 280
        // leaves it as it is.
        const int wanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalSizeHint().height();
        if (wanted > height())
            resize(width(), wanted);
    }
}

OscSettings OscSettingsDialog::settings() const {
    OscSettings s;
    s.enabled = enable_->isChecked();
    s.port = port_->value();
    s.interfaceName = interface_->currentData().toString().toStdString();
    s.output = output_->text().trimmed().toStdString();
    s.acceptFrom = acceptFrom_->text().trimmed().toStdString();
    return s;
}

void OscSettingsDialog::accept() {
    const OscSettings s = settings();
    SenderFilter allowed;
    // Parsing serves only as a check here: the ranges are dropped and the text itself is kept. An
    // empty reason means success; otherwise the early return skips QDialog::accept(), so the
    // dialog stays open.
    if (const std::string why = ParseSenderRanges(s.acceptFrom, allowed); !why.empty()) {
        showProblem(QString::fromStdString("No command can be accepted: " + why + "."));
        acceptFrom_->setFocus();
        return;
    }
    // No target is a valid choice, so an empty field is not parsed.
    if (!s.output.empty()) {
        std::string host;
        int port = 0;
        if (const std::string why = ParseOscTarget(s.output, host, port); !why.empty()) {
            showProblem(QString::fromStdString("The beats cannot be sent: " + why + "."));
            output_->setFocus();
            return;
        }
    }
    QDialog::accept();
}

}  // namespace tarvolin
