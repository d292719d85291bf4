/*
 * Lets the operator edit a reloader's time, mode and project path without touching the slot. The
 * constructor fills the widgets from the slot, the button and check box handlers change only the
 * widgets and the stored path, and settings() collects the result. Since nothing is written back
 * here, Cancel discards the edits simply by closing the dialog.
 */
#include "symptoms/windows/reload_project_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tarvolin {

std::optional<std::string> ChooseProjectToReload(QWidget* owner) {
    QFileDialog dialog(owner, QString(), QDir::currentPath(),
                       QStringLiteral("Tarvolin (*.tvl);;All files (*.*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A name typed without a suffix gets this one, so "night" is looked for as "night.tvl".
    dialog.setDefaultSuffix(QStringLiteral("tvl"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The path is returned as bytes in the encoding used for file names, not as display text, so
    // it has to be decoded again before it is shown.
    const QByteArray path = QFile::encodeName(dialog.selectedFiles().front());
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

// The slot is read only during construction, but the clock is kept by reference for the check box
// handler and must outlive the dialog. An empty chooser falls back to the file dialog above.
ReloadProjectDialog::ReloadProjectDialog(const SymptomSlot& slot, EngineClock& clock,
                                         ProjectChooser chooser, QWidget* parent)
    : QDialog(parent),
      clock_(clock),
      chooser_(chooser ? std::move(chooser) : ChooseProjectToReload) {
    setWindowTitle(QStringLiteral("Reload Project Setting"));
    const ReloaderSettings opened = ReloaderSettingsOf(slot, clock_.localTime());
    projectPath_ = opened.projectPath;

    time_ = new QTimeEdit(this);
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    showTimeOfDay(opened.hours, opened.minutes, opened.seconds);
    incremental_ = new QCheckBox(QStringLiteral("incremental time (absolute is default)"), this);
    incremental_->setChecked(opened.incremental);
    // The picker follows the box only when the operator changes it.
    connect(incremental_, &QCheckBox::clicked, this, [this](bool on) {
        // The two modes give the picker different meanings, so the old value is not carried over.
        // Ticking the box at 21:30:05 shows 00:00:00, an offset still to be set; clearing it shows
        // the clock's time at that moment.
        if (on) {
            showTimeOfDay(0, 0, 0);
        } else {
            const LocalTime now = clock_.localTime();
            showTimeOfDay(now.hour, now.minute, now.second);
        }
    });
    auto* open = new QPushButton(QStringLiteral("Open"), this);
    // Push buttons in a dialog are auto-default, so without this Enter could open the file chooser
    // instead of confirming.
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this] { choseProject(); });
    path_ = new QLabel(QString::fromStdString(projectPath_), this);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path_->setWordWrap(true);
    drift_ = new QCheckBox(QStringLiteral("Set time drift - 6 hours (for Clubs)"), this);
    // The box is fixed and settings() does not read it, because the reload rule always applies the
    // shift: 02:00 is 7200 s and becomes 93600 s, which puts it after 23:00 at 82800 s.
    drift_->setChecked(true);
    drift_->setEnabled(false);

    auto* group = new QGroupBox(QStringLiteral("Reload Setting"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Time for open project:"), time_);
    form->addRow(incremental_);
    auto* file = new QHBoxLayout;
    file->addWidget(open);
    file->addWidget(path_, 1);
    form->addRow(QStringLiteral("Select project file:"), file);
    form->addRow(drift_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* all = new QVBoxLayout(this);
    all->addWidget(group);
    all->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

void ReloadProjectDialog::showTimeOfDay(int hours, int minutes, int seconds) {
    time_->setTime(QTime(hours, minutes, seconds));
}

void ReloadProjectDialog::choseProject() {
    // A cancelled choice returns no value and leaves the earlier path and its label as they were.
    if (std::optional<std::string> path = chooser_(this)) {
        projectPath_ = *path;
        path_->setText(QFile::decodeName(QByteArray::fromStdString(projectPath_)));
    }
}

// Reads the widgets as they stand at the call, whether or not the dialog was accepted, so the
// caller has to check the dialog's result first.
ReloaderSettings ReloadProjectDialog::settings() const {
    ReloaderSettings s;
    const QTime t = time_->time();
    s.hours = t.hour();
    s.minutes = t.minute();
    s.seconds = t.second();
    s.incremental = incremental_->isChecked();
    s.projectPath = projectPath_;
    return s;
}

}  // namespace tarvolin
