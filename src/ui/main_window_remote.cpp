// Remote control over OSC: the "OSC…" item of the "Configuration" menu, the choice the settings
// file keeps, and a remote's commands, which take the paths of the window's own buttons, the DJ
// buttons' requests, the Manual BPM window and the symptom list's row buttons, so the window
// always shows what the show does.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include "audio/manual_bpm.h"
#include "audio/windows/manual_bpm_window.h"
#include "engine/osc_settings.h"
#include "engine/remote_command.h"
#include "persistence/settings_file.h"
#include "platform/user_messages.h"
#include "symptoms/slot_loop.h"
#include "ui/main_window.h"
#include "ui/osc_settings_dialog.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

namespace {
constexpr int kOscSettingsCommand = 32901;
}  // namespace

void MainWindow::buildRemoteMenu() {
    oscAction_ = configMenu_->addAction(QString::fromUtf8("&OSC…"));
    oscAction_->setData(kOscSettingsCommand);
    connect(oscAction_, &QAction::triggered, this, &MainWindow::onOscSettings);
}

void MainWindow::startRemoteControl() {
    SettingsFile settings;
    settings.load(SettingsFile::PathIn(options_.programDirectory));
    const OscSettings osc = ReadOscSettings(settings);
    if (!osc.enabled)
        return;
    // A port someone else holds is a start-up notice, not a box.
    if (const std::string problem = show_.useOsc(osc); !problem.empty())
        queueMessage(problem, "OSC");
}

void MainWindow::stopRemoteControl() {
    // Nothing more is received once the bus stops taking messages.
    OscSettings off = show_.oscSettings();
    off.enabled = false;
    show_.useOsc(off);
}

void MainWindow::onOscSettings() {
    const std::uint16_t port = show_.oscPort();
    const QString status = port != 0 ? QStringLiteral("Receiving on port %1.").arg(port)
                                     : QStringLiteral("Not receiving.");
    QString sendProblem;
    if (const std::string problem = show_.oscSendProblem(); !problem.empty())
        sendProblem = QString::fromStdString("The beats cannot be sent: " + problem + ".");
    OscSettingsDialog dialog(show_.oscSettings(), status, sendProblem, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const OscSettings chosen = dialog.settings();
    const std::string problem = show_.useOsc(chosen);
    const std::string path = SettingsFile::PathIn(options_.programDirectory);
    SettingsFile settings;
    settings.load(path);
    StoreOscSettings(settings, chosen);
    settings.save(path);
    if (!problem.empty())
        userMessages().inform(problem, "OSC");
}

void MainWindow::onRemoteCommand(const RemoteCommand& command) {
    show_.remoteInput().taken();
    switch (command.action) {
        case RemoteAction::Run:
            if (!engineStarted_ || show_.paused())
                onRun();
            return;
        case RemoteAction::Stop:
            if (engineStarted_ && !show_.paused())
                onRun();
            return;
        case RemoteAction::Blackout:
            if (show_.blackout() != command.on)
                onBlackout();
            return;
        case RemoteAction::Hold:
            if (show_.holding() != command.on)
                onFixedDmx();
            return;
        case RemoteAction::DjButton:
            if (command.toggle || show_.djButtonOn(command.index) != command.on)
                onDjRequest(command.index, static_cast<int>(RequestSelector::ToggleDjButton));
            return;
        case RemoteAction::Tap:
            // A remote tap is meant to be followed: "Use manual BPM" goes on with it.
            manualBpm().tap();
            manualBpm().useManualBox().setChecked(true);
            return;
        case RemoteAction::Bpm:
            if (command.bpm > 0.0f)
                manualBpm().bpmEdit().setText(
                    QString::fromStdString(ManualBpm::formatTempo(command.bpm)));
            manualBpm().useManualBox().setChecked(command.bpm > 0.0f);
            return;
        case RemoteAction::SymptomMute:
        case RemoteAction::SymptomForce:
            if (command.index >= model_->symptomRows()) {
                show_.remoteInput().refused();
                return;
            }
            model_->setButtonState(command.index, static_cast<int>(RemoteRowState(
                                                      rowStates_.get(command.index), command)));
            return;
    }
}

}  // namespace tarvolin
