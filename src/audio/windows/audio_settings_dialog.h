// "Audio Setting": the sound card and its recording input, the input gain, Auto Volume Adjusting
// with its maximum gain, the band equaliser and the latency test. Created once at start-up and
// afterwards only shown and hidden; the main window reads its controls on every cycle display.
// Window thread only.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/processing_tick.h"
#include "ui/placed_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tarvolin {

class BoxedTextLines;
class MessageBus;
class WaveCapture;

// The commands "Windows Mixer" tries in order on the desktop `desktop` (as XDG_CURRENT_DESKTOP
// names it): the desktop's sound settings, then pavucontrol, pwvucontrol and pavucontrol-qt.
std::vector<std::vector<std::string>> SoundMixerCommands(std::string_view desktop);

class AudioSettingsDialog final : public PlacedDialog {
    Q_OBJECT
public:
    static constexpr const char* kLatencyStartText =
        "Latency: Min = non , Max = non , Average = non";

    // `capture` is the sound input the lists drive (null: the program has none); "Now" is sent
    // over `bus` (null: nowhere).
    AudioSettingsDialog(WaveCapture* capture, MessageBus* bus, QWidget* parent = nullptr);

    // Start-up: the "Max. gain:" field ("%d").
    void setMaxGainField(int maxGain);
    // Start-up: the card list; false when the cards could not be listed.
    bool fillSoundCards();
    // Start-up: the input list of `card` (emptied first); false when the card has no standard
    // inputs, and then the single line "Universal input" is listed and selected.
    bool fillRecordInputs(int card);
    // Start-up: the configured card and line (none where the list has no such entry), the volume
    // slider and the two check boxes.
    void selectStartValues(int card, int line, int volume, bool autoVolume, bool equalizer);

signals:
    // The user switched "Low-latency analysis".
    void lowLatencyChanged(bool on);

public:
    // The lists' selection changes, as the user makes them.
    void onSoundCardChanged();
    void onRecordInputChanged();
    // "Now": the automatic gain's reference follows the current level (a GainReferenceNow request).
    void onNow();
    // "Latency test": starts or stops the test.
    void onLatencyTest();
    // "Windows Mixer": the desktop's audio mixer, at the lowered priority.
    void onWindowsMixer();
    // Replaces how "Windows Mixer" starts a command (tests): true when it started. The commands
    // are those of SoundMixerCommands, started without a shell.
    void setMixerStarter(std::function<bool(const std::vector<std::string>& command)> starter) {
        mixerStarter_ = std::move(starter);
    }

    // What the cycle display hands to the analysis and the latency test.
    AudioWindowInputs inputs() const;
    // The latency figures while the test runs.
    void showLatency(const std::string& text);

    // The controls' values, -1 for a list without selection.
    int soundCardSelection() const;
    int recordInputSelection() const;
    int volume() const;
    bool autoVolume() const;
    bool autoEqualizer() const;
    int maxGainValue() const { return maxGainValue_; }
    bool latencyRunning() const { return latencyRunning_; }
    QString latencyText() const;

    QComboBox& soundCards() const { return *cards_; }
    QComboBox& recordInputs() const { return *inputs_; }
    QSlider& volumeSlider() const { return *volume_; }
    QCheckBox& autoVolumeBox() const { return *autoVolume_; }
    QCheckBox& equalizerBox() const { return *equalizer_; }
    QCheckBox& lowLatencyBox() const { return *lowLatency_; }
    // "Low-latency analysis": the cycle analyses the newest 512 samples instead of the newest
    // complete block. Sets the capture's mode too; a change of the box is signalled.
    void setLowLatency(bool on);
    bool lowLatency() const;
    QLineEdit& maxGainField() const { return *maxGain_; }
    QPushButton& nowButton() const { return *now_; }
    QPushButton& latencyButton() const { return *latency_; }
    QPushButton& mixerButton() const { return *mixer_; }

private:
    void setUniversalInput();

    WaveCapture* capture_;
    MessageBus* bus_;
    std::function<bool(const std::vector<std::string>&)> mixerStarter_;
    int maxGainValue_ = 0;
    bool latencyRunning_ = false;

    QComboBox* cards_ = nullptr;
    QComboBox* inputs_ = nullptr;
    QSlider* volume_ = nullptr;
    QCheckBox* autoVolume_ = nullptr;
    QLineEdit* maxGain_ = nullptr;
    QPushButton* now_ = nullptr;
    QCheckBox* equalizer_ = nullptr;
    QCheckBox* lowLatency_ = nullptr;
    QPushButton* mixer_ = nullptr;
    QPushButton* latency_ = nullptr;
    BoxedTextLines* latencyText_ = nullptr;
};

}  // namespace tarvolin
