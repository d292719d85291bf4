// The Audio Setting window as the main window creates, opens and feeds it.
#include <QAction>
#include <QMenu>

#include "audio/windows/audio_dlg.h"
#include "persistence/config_file.h"
#include "ui/qt_message_bus.h"
#include "ui/tarvolin_dlg.h"
#include "ui/window_layouts.h"

namespace tarvolin {

void CTarvolinDlg::buildAudioMenu() {
    audioAction_ = windowsMenu_->addAction(QStringLiteral("Audio Setting"));
    audioAction_->setCheckable(true);
    audioAction_->setData(32775);
    connect(audioAction_, &QAction::triggered, this, &CTarvolinDlg::OnAudioSetting);
}

void CTarvolinDlg::createAudioWindow() {
    WaveCapture* capture = options_.devices->soundCapture();
    audioWindow_ = new CAudioDlg(capture, bus_.get(), this);
    // Placed now rather than on its first opening, so a window layout chosen before that holds.
    audioWindow_->move(DefaultPlaces::audio);
    connect(audioWindow_, &CAudioDlg::windowClosed, this,
            [this] { audioAction_->setChecked(false); });
    audioWindow_->SetMaxGainField(config_.maxGain);
    // A program without any sound input has nothing to list or to open.
    if (capture) {
        if (!audioWindow_->FillSoundCards()) {
            QueueMessage("Could not recognise sound devices.", "Sound");
            startLog_ += "Could not recognise sound devices.\n";
        }
        if (!audioWindow_->FillRecordInputs(config_.soundDevice) && interfaceEnabled_ == 0) {
            QueueMessage(
                "  This sound device doesn\u2019t have standard windows\naudio input. For setting "
                "use your sound card driver.",
                "Sound Analyses");
        }
    }
    audioWindow_->SelectStartValues(config_.soundDevice, config_.inputLine, config_.inputVolume,
                                    config_.autoVolume != 0, config_.autoEqualizer != 0);
    const int configuredCard = config_.soundDevice;
    const int configuredLine = config_.inputLine;
    options_.devices->startSound(
        config_,
        [this](const std::string& text, const std::string& title) { QueueMessage(text, title); },
        startLog_);
    soundWatch_.start();
    // After the fall-back the window shows what records, which is what config.dat keeps.
    if (capture && (config_.soundDevice != configuredCard || config_.inputLine != configuredLine)) {
        audioWindow_->FillRecordInputs(config_.soundDevice);
        audioWindow_->SelectStartValues(config_.soundDevice, config_.inputLine, config_.inputVolume,
                                        config_.autoVolume != 0, config_.autoEqualizer != 0);
    }
}

void CTarvolinDlg::OnAudioSetting() {
    if (!audioWindow_) {
        return;
    }
    audioWindow_->OpenWindow();
    audioAction_->setChecked(true);
}

void CTarvolinDlg::takeAudioChoices() {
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

void CTarvolinDlg::showCycleOnAudioWindow(const CycleReport& report) {
    if (audioWindow_ && audioWindow_->latencyRunning() && audioWindow_->isVisible()) {
        audioWindow_->ShowLatency(FormatCycleTexts(state_, report, 0.0).latency);
    }
}

}  // namespace tarvolin
