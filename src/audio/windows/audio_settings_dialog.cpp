/*
 * Builds the audio settings window and connects it to the capture. A choice of card, input or
 * low-latency analysis acts on WaveCapture at once, not when the window closes, while volume, gain
 * limit, equalizer and the latency-test flag are only held here until inputs() is asked for them.
 * At start-up the lists must be filled before selectStartValues, which checks its indexes against
 * their lengths. The mixer button tries a list of external programs until one starts.
 */
#include "audio/windows/audio_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "audio/wave_capture.h"
#include "dmx/c_number.h"
#include "engine/message.h"
#include "engine/message_bus.h"
#include "platform/user_messages.h"
#include "ui/boxed_text_lines.h"
#include "ui/process_priority.h"

namespace tarvolin {

namespace {
// Appends without clearing, so callers empty the list first. The position of an entry then equals
// the card or input number that is passed to the capture.
void fill(QComboBox& list, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        list.addItem(QString::fromStdString(name));
    }
}

// The program is looked up on the path and started directly: nothing is interpreted by a shell.
bool startInstalledProgram(const std::vector<std::string>& command) {
    // Guards front() below, which is undefined on an empty vector.
    if (command.empty()) {
        return false;
    }
    const QString path = QStandardPaths::findExecutable(QString::fromStdString(command.front()));
    // A program that is not installed gives false, which lets onWindowsMixer go on to its next
    // candidate.
    if (path.isEmpty()) {
        return false;
    }
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) {
        arguments.append(QString::fromStdString(command[i]));
    }
    // The program runs on independently of this one; true says that it was started, not that its
    // window came up.
    return QProcess::startDetached(path, arguments);
}
}  // namespace

// Each inner vector is a program name followed by its arguments, in the order in which they are to
// be tried.
std::vector<std::vector<std::string>> SoundMixerCommands(std::string_view desktop) {
    // The desktop's own sound settings first, then the stand-alone mixers of PulseAudio and
    // PipeWire, whichever is installed.
    std::vector<std::vector<std::string>> commands;
    // A substring search, because the variable can hold several names: "ubuntu:GNOME" matches
    // "GNOME". Case matters.
    auto on = [&](std::string_view name) { return desktop.find(name) != std::string_view::npos; };
    if (on("GNOME") || on("Unity") || on("Budgie")) {
        commands.push_back({"gnome-control-center", "sound"});
    }
    if (on("KDE")) {
        commands.push_back({"systemsettings", "kcm_pulseaudio"});
    }
    // Added whatever the desktop is, so a desktop whose own settings program is missing still has
    // candidates. For "KDE" the list has four entries, systemsettings first.
    commands.push_back({"pavucontrol"});
    commands.push_back({"pwvucontrol"});
    commands.push_back({"pavucontrol-qt"});
    return commands;
}

// Both capture and bus may be null: the methods that use them check first, and the window then
// works without acting on them.
AudioSettingsDialog::AudioSettingsDialog(WaveCapture* capture, MessageBus* bus, QWidget* parent)
    // The window keeps no placement of its own between runs.
    : PlacedDialog("", "", parent),
      capture_(capture),
      bus_(bus),
      mixerStarter_(startInstalledProgram) {
    setWindowTitle(QStringLiteral("Audio Setting"));
    setObjectName(QStringLiteral("audioSetting"));
    // The widgets get a parent as they are created, and the inner layouts get one when they are
    // added, so Qt deletes them together with the window.
    auto* layout = new QVBoxLayout(this);

    auto* inputBox = new QGroupBox(QStringLiteral("Input setting"), this);
    auto* grid = new QGridLayout(inputBox);
    auto* cardsLabel = new QLabel(QStringLiteral("Select &Sound Card*"), inputBox);
    grid->addWidget(cardsLabel, 0, 0);
    cards_ = new QComboBox(inputBox);
    // The & in the label's text defines a shortcut key, and the buddy is the widget that receives
    // the focus when it is pressed. The other labelled fields work alike.
    cardsLabel->setBuddy(cards_);
    cards_->setObjectName(QStringLiteral("soundCard"));
    cards_->setMinimumWidth(260);
    grid->addWidget(cards_, 0, 1, 1, 2);
    auto* inputsLabel = new QLabel(QStringLiteral("Select &Record Input*"), inputBox);
    grid->addWidget(inputsLabel, 1, 0);
    inputs_ = new QComboBox(inputBox);
    inputsLabel->setBuddy(inputs_);
    inputs_->setObjectName(QStringLiteral("recordInput"));
    grid->addWidget(inputs_, 1, 1, 1, 2);

    auto* volumeLabel = new QLabel(QStringLiteral("Input &Volume Multiply"), inputBox);
    grid->addWidget(volumeLabel, 2, 0);
    volume_ = new QSlider(Qt::Horizontal, inputBox);
    volumeLabel->setBuddy(volume_);
    volume_->setObjectName(QStringLiteral("inputVolume"));
    volume_->setRange(0, 100);
    // The middle position leaves the level unchanged: (50 / 50)² = 1, whereas 75 would give 2.25.
    volume_->setValue(50);
    volume_->setTickPosition(QSlider::TicksBelow);
    volume_->setTickInterval(50);
    grid->addWidget(volume_, 2, 1, 1, 2);
    // The gain is (position / 50)², so the ends and the middle read 0, 1 and 4.
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(new QLabel(QStringLiteral("0"), inputBox));
    ticks->addStretch();
    ticks->addWidget(new QLabel(QStringLiteral("1"), inputBox));
    ticks->addStretch();
    ticks->addWidget(new QLabel(QStringLiteral("4"), inputBox));
    grid->addLayout(ticks, 3, 1, 1, 2);

    autoVolume_ = new QCheckBox(QStringLiteral("&Auto Volume Adjusting"), inputBox);
    grid->addWidget(autoVolume_, 4, 0);
    now_ = new QPushButton(QStringLiteral("&Now"), inputBox);
    // Push buttons in a QDialog are auto-default, so Enter would press this one when it has the
    // focus. It is turned off here and on the other action buttons to leave Enter to "Close".
    now_->setAutoDefault(false);
    grid->addWidget(now_, 4, 1);
    auto* gainRow = new QHBoxLayout;
    auto* gainLabel = new QLabel(QStringLiteral("Max. &gain:"), inputBox);
    gainRow->addWidget(gainLabel);
    // Set before textChanged is connected below, so this first text does not pass through the
    // handler that stores maxGainValue_.
    maxGain_ = new QLineEdit(QStringLiteral("0"), inputBox);
    gainLabel->setBuddy(maxGain_);
    maxGain_->setObjectName(QStringLiteral("maxGain"));
    maxGain_->setMaximumWidth(60);
    gainRow->addWidget(maxGain_);
    gainRow->addWidget(new QLabel(QStringLiteral("0 - no limit"), inputBox));
    grid->addLayout(gainRow, 5, 0, 1, 3);
    equalizer_ = new QCheckBox(QStringLiteral("Auto &Frequency Equalizer"), inputBox);
    grid->addWidget(equalizer_, 6, 0);
    mixer_ = new QPushButton(QStringLiteral("&Windows Mixer"), inputBox);
    mixer_->setAutoDefault(false);
    grid->addWidget(mixer_, 6, 2);
    // Beyond the block analysis: the cycle takes the newest 512 samples, a few ms old at most.
    lowLatency_ = new QCheckBox(QStringLiteral("&Low-latency analysis"), inputBox);
    lowLatency_->setObjectName(QStringLiteral("lowLatency"));
    lowLatency_->setToolTip(QStringLiteral(
        "Analyse the newest 512 samples in every cycle instead of the newest complete block"));
    grid->addWidget(lowLatency_, 7, 0, 1, 3);
    // Unlike activated, toggled also fires when code changes the box, so setLowLatency() emits
    // lowLatencyChanged too if it changes the state.
    connect(lowLatency_, &QCheckBox::toggled, this, [this](bool on) {
        if (capture_)
            capture_->setLowLatency(on);
        emit lowLatencyChanged(on);
    });
    grid->addWidget(
        new QLabel(QStringLiteral("* for Sound Card setting you can use Windows Mixer"), inputBox),
        8, 0, 1, 3);
    layout->addWidget(inputBox);

    auto* testBox = new QGroupBox(QStringLiteral("Record Test "), this);
    auto* testGrid = new QGridLayout(testBox);
    latency_ = new QPushButton(QStringLiteral("Latency &test"), testBox);
    latency_->setAutoDefault(false);
    testGrid->addWidget(latency_, 0, 0);
    // Its figures change with every tone heard: a line painted on a copy of the box, as wide as
    // the longest figures, changes without relaying the window or repainting the box.
    latencyText_ = new BoxedTextLines(
        {QString::fromUtf8(kLatencyStartText)},
        QStringLiteral("Latency: Min = 9999.99 ms, Max = 9999.99 ms, Average = 9999.99 ms"),
        testBox);
    latencyText_->setObjectName(QStringLiteral("latencyText"));
    testGrid->addWidget(latencyText_, 0, 1);
    testGrid->addWidget(new QLabel(QStringLiteral("*for latency test you must select 'Stereo "
                                                  "Mix', 'Mono Mix'\n or 'Wave' for input"),
                                   testBox),
                        1, 0, 1, 2);
    layout->addWidget(testBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(close);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Only the user's choices act on the devices; start-up fills and selects without them.
    connect(cards_, &QComboBox::activated, this, [this] { onSoundCardChanged(); });
    connect(inputs_, &QComboBox::activated, this, [this] { onRecordInputChanged(); });
    // This fires for setText as well as for typing, which is how setMaxGainField reaches
    // maxGainValue_.
    connect(maxGain_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::int64_t value = ParseCNumber(text.toStdString());
        // The parsed number has 64 bits; clamping before the cast turns 3000000000 into 2147483647
        // instead of a wrapped negative value.
        maxGainValue_ = static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    });
    connect(now_, &QPushButton::clicked, this, &AudioSettingsDialog::onNow);
    connect(latency_, &QPushButton::clicked, this, &AudioSettingsDialog::onLatencyTest);
    connect(mixer_, &QPushButton::clicked, this, &AudioSettingsDialog::onWindowsMixer);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Only the text is set here; the textChanged handler parses it and updates maxGainValue_, the
// value that inputs() reports.
void AudioSettingsDialog::setMaxGainField(int maxGain) {
    maxGain_->setText(QString::number(maxGain));
}

// Without a capture, or when it names no cards, the list stays empty and the result is false.
bool AudioSettingsDialog::fillSoundCards() {
    cards_->clear();
    std::vector<std::string> names;
    const bool listed = capture_ && capture_->EnumerateMixers(names);
    fill(*cards_, names);
    return listed;
}

// Leaves exactly one entry with this text, which is the pattern selectStartValues looks for.
void AudioSettingsDialog::setUniversalInput() {
    inputs_->clear();
    inputs_->addItem(QString::fromUtf8(WaveCapture::kUniversalInput));
    inputs_->setCurrentIndex(0);
}

// False means that the card's inputs could not be listed and the universal entry stands in their
// place.
bool AudioSettingsDialog::fillRecordInputs(int card) {
    inputs_->clear();
    std::vector<std::string> names;
    if (!capture_ || !capture_->EnumerateRecordInputs(card, names)) {
        setUniversalInput();
        return false;
    }
    fill(*inputs_, names);
    return true;
}

// Needs both lists filled beforehand. Setting an index from code does not emit activated, so no
// device is reopened by this.
void AudioSettingsDialog::selectStartValues(int card, int line, int volume, bool autoVolume,
                                            bool equalizer) {
    // A stored card that no longer exists selects nothing: with three cards, 3 gives -1 while 2 is
    // still valid.
    cards_->setCurrentIndex(card >= 0 && card < cards_->count() ? card : -1);
    // "Universal input" stands for whatever line the card records from.
    if (inputs_->count() == 1 && inputs_->itemText(0) == WaveCapture::kUniversalInput) {
        inputs_->setCurrentIndex(0);
    } else {
        inputs_->setCurrentIndex(line >= 0 && line < inputs_->count() ? line : -1);
    }
    // The slider limits the value to its range, so 130 would become 100.
    volume_->setValue(volume);
    autoVolume_->setChecked(autoVolume);
    equalizer_->setChecked(equalizer);
}

void AudioSettingsDialog::onSoundCardChanged() {
    const int card = cards_->currentIndex();
    if (card < 0 || !capture_) {
        return;
    }
    const SoundCardChoice choice = capture_->ChooseSoundCard(card);
    // ChooseSoundCard has already shown its message by now, and the input list of the former card
    // stays in place.
    if (!choice.opened) {
        return;
    }
    inputs_->clear();
    fill(*inputs_, choice.inputs);
    // Must follow the fill, since an index can only be selected once its entry exists.
    inputs_->setCurrentIndex(choice.selectedInput);
    // The result can be ignored: ChooseSoundCard has just opened the device, and this call only
    // reports whether recording runs.
    capture_->RestartRecording();
}

void AudioSettingsDialog::onRecordInputChanged() {
    if (!capture_) {
        return;
    }
    // With nothing selected currentIndex() is -1, so the first card and the first input are used
    // instead.
    const int card = std::max(cards_->currentIndex(), 0);
    const int input = std::max(inputs_->currentIndex(), 0);
    if (!capture_->ChooseRecordInput(card, input)) {
        userMessages().inform("Could not set sound devices.", "Sound");
    }
}

// The window changes nothing itself; the request goes out on the bus, and without a bus the button
// has no effect.
void AudioSettingsDialog::onNow() {
    if (bus_) {
        bus_->send(Message{Request{RequestSelector::GainReferenceNow, 0}});
    }
}

// One button starts and stops the test: it only flips the flag, which leaves the window as
// testRunning in inputs().
void AudioSettingsDialog::onLatencyTest() {
    latencyRunning_ = !latencyRunning_;
}

void AudioSettingsDialog::onWindowsMixer() {
    {
        // The surrounding block ends this object's life before the message box below opens, so its
        // effect covers just the attempts to start a program. An early return ends it as well.
        LoweredPriority lowered;
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        // getenv returns null for an unset variable, and a string_view must not be built from
        // null, hence the substitute.
        for (const auto& command : SoundMixerCommands(desktop ? desktop : "")) {
            // The first program that starts ends the search. The starter is tested first because
            // calling an empty std::function throws.
            if (mixerStarter_ && mixerStarter_(command)) {
                return;
            }
        }
    }
    // Reached only when none of the candidates could be started.
    userMessages().show(
        "No sound mixer could be started. Install pavucontrol or pwvucontrol, or open the sound "
        "settings of the desktop.",
        "Windows Mixer", MessageIcon::Warning, MessageButtons::Ok);
}

// A snapshot of the present state. inputMultiply is the raw slider position from 0 to 100, not the
// gain, and maxGain is the last parsed number rather than the field's text.
AudioWindowInputs AudioSettingsDialog::inputs() const {
    AudioWindowInputs in;
    in.exists = true;
    in.visible = isVisible();
    in.testRunning = latencyRunning_;
    in.inputMultiply = volume_->value();
    in.autoVolume = autoVolume_->isChecked();
    in.maxGain = maxGainValue_;
    in.autoEqualizer = equalizer_->isChecked();
    return in;
}

void AudioSettingsDialog::showLatency(const std::string& text) {
    latencyText_->setTexts({text});
}

// Gives -1 when no card is selected, as does recordInputSelection() for the inputs.
int AudioSettingsDialog::soundCardSelection() const {
    return cards_->currentIndex();
}

int AudioSettingsDialog::recordInputSelection() const {
    return inputs_->currentIndex();
}

int AudioSettingsDialog::volume() const {
    return volume_->value();
}

bool AudioSettingsDialog::autoVolume() const {
    return autoVolume_->isChecked();
}

void AudioSettingsDialog::setLowLatency(bool on) {
    lowLatency_->setChecked(on);
    // setChecked emits toggled only when the state changes. Telling the capture directly covers
    // the case where the box already shows the wanted state; after a change it merely receives the
    // same value twice.
    if (capture_)
        capture_->setLowLatency(on);
}

bool AudioSettingsDialog::lowLatency() const {
    return lowLatency_->isChecked();
}

bool AudioSettingsDialog::autoEqualizer() const {
    return equalizer_->isChecked();
}

QString AudioSettingsDialog::latencyText() const {
    // The box is created with a single line and showLatency replaces it with a single line, so
    // index 0 is the whole text.
    return latencyText_->text(0);
}

}  // namespace tarvolin
