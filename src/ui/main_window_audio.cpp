// The Audio Setting window as the main window creates, opens and feeds it.
#include <QAction>
#include <QMenu>

#include "audio/windows/audio_settings_dialog.h"
#include "persistence/config_file.h"
#include "persistence/settings_file.h"
#include "ui/main_window.h"
#include "ui/qt_message_bus.h"
#include "ui/window_layouts.h"

namespace tarvolin {

void MainWindow::buildAudioMenu() {
    audioAction_ = windowsMenu_->addAction(QStringLiteral("&Audio Setting"));
    audioAction_->setCheckable(true);
    audioAction_->setData(32775);
    connect(audioAction_, &QAction::triggered, this, &MainWindow::onAudioSetting);
}

void MainWindow::createAudioWindow() {
    WaveCapture* capture = options_.devices->soundCapture();
    audioWindow_ = new AudioSettingsDialog(capture, bus_.get(), this);
    // A window layout chosen before its first opening holds; else it opens beside the others.
    audioWindow_->setFirstPlacement([this](QWidget& w) { PlaceFirstTime(w, this); });
    connect(audioWindow_, &AudioSettingsDialog::windowClosed, this,
            [this] { audioAction_->setChecked(false); });
    audioWindow_->setMaxGainField(config_.maxGain);
    // The low-latency analysis is a machine setting beyond config.dat's fixed fields: the settings
    // file keeps it, written as soon as the box changes.
    audioWindow_->setLowLatency(show_.keptLowLatency());
    connect(audioWindow_, &AudioSettingsDialog::lowLatencyChanged, this, [this](bool on) {
        const std::string path = SettingsFile::PathIn(options_.programDirectory);
        SettingsFile settings;
        settings.load(path);
        settings.setInteger(kSettingsSection, kLowLatencyAnalysis, on ? 1 : 0);
        settings.save(path);
    });
    // A program without any sound input has nothing to list or to open.
    if (capture) {
        if (!audioWindow_->fillSoundCards()) {
            queueMessage("Could not recognise sound devices.", "Sound");
            startLog_ += "Could not recognise sound devices.\n";
        }
        if (!audioWindow_->fillRecordInputs(config_.soundDevice) && interfaceEnabled_ == 0) {
            queueMessage(
                "  This sound device doesn\u2019t have standard windows\naudio input. For setting "
                "use your sound card driver.",
                "Sound Analyses");
        }
    }
    audioWindow_->selectStartValues(config_.soundDevice, config_.inputLine, config_.inputVolume,
                                    config_.autoVolume != 0, config_.autoEqualizer != 0);
    const int configuredCard = config_.soundDevice;
    const int configuredLine = config_.inputLine;
    options_.devices->startSound(
        config_,
        [this](const std::string& text, const std::string& title) { queueMessage(text, title); },
        startLog_);
    soundWatch_.start();
    // After the fall-back the window shows what records, which is what config.dat keeps.
    if (capture && (config_.soundDevice != configuredCard || config_.inputLine != configuredLine)) {
        audioWindow_->fillRecordInputs(config_.soundDevice);
        audioWindow_->selectStartValues(config_.soundDevice, config_.inputLine, config_.inputVolume,
                                        config_.autoVolume != 0, config_.autoEqualizer != 0);
    }
}

void MainWindow::onAudioSetting() {
    if (!audioWindow_) {
        return;
    }
    audioWindow_->openWindow();
    audioAction_->setChecked(true);
}

void MainWindow::takeAudioChoices() {
    if (!audioWindow_) {
        return;
    }
    // A list without a selection (its card gone) keeps the configured entry.
    if (audioWindow_->soundCardSelection() >= 0) {
        config_.soundDevice = audioWindow_->soundCardSelection();
    }
    if (audioWindow_->recordInputSelection() >= 0) {
        config_.inputLine = audioWindow_->recordInputSelection();
    }
    config_.inputVolume = audioWindow_->volume();
    config_.autoVolume = audioWindow_->autoVolume() ? 1 : 0;
    config_.maxGain = audioWindow_->maxGainValue();
    config_.autoEqualizer = audioWindow_->autoEqualizer() ? 1 : 0;
}

void MainWindow::showCycleOnAudioWindow(const CycleReport& report) {
    if (!audioWindow_ || !audioWindow_->latencyRunning() || !audioWindow_->isVisible())
        return;
    // The figures change only when a tone is heard: the window's text stays until then.
    const std::array<double, 3> figures{report.latencyMinMs, report.latencyMaxMs,
                                        report.latencyAvgMs};
    if (latencyShown_ && figures == shownLatency_)
        return;
    latencyShown_ = true;
    shownLatency_ = figures;
    FormatLatencyText(report, cycleTexts_.latency);
    audioWindow_->showLatency(cycleTexts_.latency);
}

}  // namespace tarvolin
