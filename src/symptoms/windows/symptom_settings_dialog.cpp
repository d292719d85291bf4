/*
 * Shows one row of the symptom table in a window and writes the edited DMX target, two slider
 * values and output flags back into that row's slot. Opening copies the slot into the controls.
 * Handlers mark a change, and while "Hold" is pressed they apply it at once; otherwise OK applies
 * it. Every apply goes through applySymptomSetting, which locks the table for the write and then
 * tells the main window to refresh the row. The row and labels must be set before the window
 * opens, and the zero-based row is table entry row + 1. A tracking flag separates texts the window
 * sets itself from typed ones.
 */
#include "symptoms/windows/symptom_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/message_bus.h"
#include "platform/user_messages.h"
#include "scenes/scene_files.h"
#include "symptoms/symptom_table.h"
#include "symptoms/windows/symptom_settings_texts.h"
#include "ui/menu_mnemonics.h"

namespace tarvolin {

namespace {

constexpr char kInvertedCaption[] = "&Inverted Output";
constexpr char kPlayOnThresholdCaption[] = "&Play On Treshold";
constexpr char kApplicationTitle[] = "Tarvolin";

// A push button drawn pressed while checked, whose check only the window changes: a click reaches
// the handler with the state from before the click.
class PushLikeButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void nextCheckState() override {}
};

// Letter case counts: "RED.SC" is not taken for a scene, neither when listing files nor when
// applying a selection.
bool endsWith(const QString& text, const char* suffix) {
    return text.endsWith(QLatin1String(suffix), Qt::CaseSensitive);
}

// The whole word must match, in any letter case. "scene" and "chase" are compared exactly
// elsewhere, so "DMXIN" works as a keyword while "Scene" counts as ordinary typed text.
bool isDmxInWord(const QString& text) {
    return text.compare(QLatin1String("dmxin"), Qt::CaseInsensitive) == 0;
}

// The decimal number at the start of a text, as the C library reads it (leading blanks and a sign
// allowed); 0 when there is none. Out-of-range numbers stay out of range.
long leadingDecimal(const QString& text) {
    const std::string bytes = text.toStdString();
    // strtol sets errno only on failure, so an old ERANGE left by some other call would make a
    // valid number look out of range.
    errno = 0;
    const long value = std::strtol(bytes.c_str(), nullptr, 10);
    return errno == ERANGE ? (value < 0 ? LONG_MIN : LONG_MAX) : value;
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

SymptomSettingsDialog::SymptomSettingsDialog(SymptomTable& table, MessageBus& bus, QWidget* owner)
    : QDialog(owner), table_(table), bus_(bus) {
    // The "Hold" caption is bold while held, in the user's own font and size.
    normalFont_ = font();
    boldFont_ = font();
    boldFont_.setBold(true);
    setWindowTitle(windowTitle_);
    // Both fonts must be ready by now, because the "Hold" button is given the normal one and sized
    // with the bold one.
    buildControls();
}

SymptomSettingsDialog::~SymptomSettingsDialog() = default;

// Only stores the captions. They reach the labels in initControls, so a call while the window is
// already open leaves the shown captions as they were.
void SymptomSettingsDialog::setLabels(const std::string& label1, const std::string& label2) {
    label1_ = label1;
    label2_ = label2;
}

// --- Layout ------------------------------------------------------------------------------------

void SymptomSettingsDialog::buildControls() {
    setObjectName(QStringLiteral("symptomSetting"));

    auto* output = new QGroupBox(QStringLiteral("DMX512 Output Setting"), this);
    auto* attributes = new QGroupBox(QStringLiteral("Attribute Setting"), this);

    auto label = [](const QString& text, QWidget* parent) { return new QLabel(text, parent); };
    auto button = [](const QString& text, const char* name, QWidget* parent) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        // In a dialog, push buttons are auto-default unless told otherwise, and one with the focus
        // would take over the Enter key. Turning it off leaves Enter to OK.
        b->setAutoDefault(false);
        return b;
    };
    auto checkBox = [](const QString& text, const char* name, QWidget* parent) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto slider = [](const char* name, QWidget* parent) {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setObjectName(QLatin1String(name));
        s->setTickPosition(QSlider::NoTicks);
        return s;
    };

    // Created in the template's order, which is also the order of the focus chain.
    QLabel* fileLabel = label(QStringLiteral("&Select Scene or Chase:"), output);
    fileList_ = new QComboBox(output);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setMaxVisibleItems(20);
    fileList_->setMinimumContentsLength(16);
    fileList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fileLabel->setBuddy(fileList_);
    editButton_ = button(QStringLiteral("&Edit"), "edit", output);
    QLabel* channelLabel = label(QStringLiteral("&Alternatively DMX512 Output Channel:"), output);
    channel_ = new QLineEdit(output);
    channel_->setObjectName(QStringLiteral("channelField"));
    channel_->setMaximumWidth(channel_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                              2 * channel_->fontMetrics().averageCharWidth());
    channel_->installEventFilter(this);
    channelLabel->setBuddy(channel_);
    disableButton_ = button(QStringLiteral("&Disable"), "disable", output);
    zeroOutput_ = checkBox(QStringLiteral("&Zero Output Enable"), "zeroOutput", output);
    inverted_ = checkBox(QLatin1String(kInvertedCaption), "invertedOutput", output);
    externalDmx_ = checkBox(QStringLiteral("E&xternal DMX In"), "externalDmxIn", output);
    label1Static_ = label(QString(), attributes);
    slider1_ = slider("slider1", attributes);
    slider1Text_ = label(QStringLiteral("[50%]"), attributes);
    label2Static_ = label(QString(), attributes);
    slider2_ = slider("slider2", attributes);
    slider2Text_ = label(QStringLiteral("[120 ms]"), attributes);
    graphButton_ = button(QStringLiteral("&Graph"), "graph", this);
    cancelButton_ = button(QStringLiteral("Cancel"), "cancel", this);
    okButton_ = button(QStringLiteral("OK"), "ok", this);
    okButton_->setDefault(true);
    holdButton_ = new PushLikeButton(QStringLiteral("&Hold"), this);
    holdButton_->setObjectName(QStringLiteral("hold"));
    holdButton_->setAutoDefault(false);
    holdButton_->setCheckable(true);
    holdButton_->setFont(normalFont_);
    // Held, the caption turns bold: the button keeps the width of its bold caption from the start.
    holdButton_->setMinimumWidth(QFontMetrics(boldFont_).horizontalAdvance(QStringLiteral("Hold")) +
                                 4 * holdButton_->fontMetrics().averageCharWidth());

    auto* outputGrid = new QGridLayout(output);
    outputGrid->addWidget(fileLabel, 0, 0);
    outputGrid->addWidget(fileList_, 0, 1, 1, 2);
    outputGrid->addWidget(editButton_, 0, 3);
    outputGrid->addWidget(channelLabel, 1, 0, 1, 2);
    outputGrid->addWidget(channel_, 1, 2);
    outputGrid->addWidget(disableButton_, 1, 3);
    auto* flags = new QHBoxLayout;
    flags->addWidget(zeroOutput_);
    flags->addWidget(inverted_);
    flags->addWidget(externalDmx_);
    flags->addStretch(1);
    outputGrid->addLayout(flags, 2, 0, 1, 4);
    outputGrid->setColumnStretch(1, 1);

    // The value texts keep the width of the longest value they show, so the sliders stay put.
    const int valueWidth =
        slider1Text_->fontMetrics().horizontalAdvance(QStringLiteral("[100000 ms]"));
    slider1Text_->setMinimumWidth(valueWidth);
    slider2Text_->setMinimumWidth(valueWidth);
    auto* attributeGrid = new QGridLayout(attributes);
    attributeGrid->addWidget(label1Static_, 0, 0);
    attributeGrid->addWidget(slider1_, 0, 1);
    attributeGrid->addWidget(slider1Text_, 0, 2);
    attributeGrid->addWidget(label2Static_, 1, 0);
    attributeGrid->addWidget(slider2_, 1, 1);
    attributeGrid->addWidget(slider2Text_, 1, 2);
    attributeGrid->setColumnStretch(1, 1);
    // Reserves room for this caption, so a kind with a shorter label does not shift the sliders.
    attributeGrid->setColumnMinimumWidth(
        0, label1Static_->fontMetrics().horizontalAdvance(QStringLiteral("Output Force Level:")));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(graphButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    buttons->addWidget(holdButton_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(output);
    column->addWidget(attributes);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetMinimumSize);

    // setValue clamps to these ranges, so a stored setting outside them is shown at the nearest
    // end, and the next apply writes that clamped value into the slot.
    slider1_->setRange(0, 255);
    slider2_->setRange(0, 50);
    label1Static_->setBuddy(slider1_);
    label2Static_->setBuddy(slider2_);

    connect(okButton_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { onCancel(); });
    connect(holdButton_, &QPushButton::clicked, this, [this] { onHold(); });
    connect(graphButton_, &QPushButton::clicked, this, [this] { onGraph(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { onEdit(); });
    connect(disableButton_, &QPushButton::clicked, this, [this] { onDisable(); });
    // clicked is not emitted by setChecked, so the window can tick and clear the boxes itself
    // without running these handlers.
    connect(zeroOutput_, &QCheckBox::clicked, this, [this] { onOutputFlagClicked(); });
    connect(inverted_, &QCheckBox::clicked, this, [this] { onOutputFlagClicked(); });
    connect(externalDmx_, &QCheckBox::clicked, this, [this] { onExternalDmxIn(); });
    connect(slider1_, &QSlider::valueChanged, this, [this] { onSliderMoved(); });
    connect(slider2_, &QSlider::valueChanged, this, [this] { onSliderMoved(); });
    // Programmatic texts count as changes too; edit tracking tells the window's own from the
    // person's.
    connect(channel_, &QLineEdit::textChanged, this, [this] { onChannelChanged(); });
    // Only a person's choice: the window's own selection at creation is no change.
    connect(fileList_, qOverload<int>(&QComboBox::activated), this,
            [this] { onFileListChanged(); });
}

// The event is passed on to the base class afterwards, so the field still receives its focus as
// usual.
bool SymptomSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == channel_ && event->type() == QEvent::FocusIn) {
        onChannelFocus();
    }
    return QDialog::eventFilter(watched, event);
}

// --- Creation and destruction --------------------------------------------------------------------

void SymptomSettingsDialog::openWindow() {
    // Controls are filled only when the window comes into existence. Opening it again while it
    // exists just shows it and does not read the slot anew; closeWindow must run first for a
    // different row to be loaded.
    if (!windowExists_) {
        windowExists_ = true;
        initControls();
    }
    if (isHidden()) {
        show();
    }
}

// Ends editing without applying anything; a second call does nothing. The widgets stay alive and
// are filled again at the next opening. With the row at -1, applySymptomSetting, onDisable and
// onEdit return early instead of touching entry 0.
void SymptomSettingsDialog::closeWindow() {
    if (!windowExists_) {
        return;
    }
    windowExists_ = false;
    hide();
    editedRow_ = -1;
    settingChanged_ = false;
}

void SymptomSettingsDialog::accept() {
    closeWindow();
}

// QDialog sends the Escape key here, so it must reset the row just as Cancel does. The base
// version, which would set a result code and emit rejected, is not called.
void SymptomSettingsDialog::reject() {
    closeWindow();
}

void SymptomSettingsDialog::initControls() {
    // Every window starts from the template: no files listed, boxes clear, "Hold" released.
    editTracking_ = true;
    fileList_->clear();
    // Must come before the channel text is set below: that change reaches onChannelChanged with
    // tracking on, and a "Hold" still pressed from the last use would apply half-filled controls
    // to the slot.
    setHold(false);
    // showTargetText only ticks this box and does not clear it, so a tick left from the row edited
    // before has to go first.
    externalDmx_->setChecked(false);
    // The kind's own captions take letters the fixed controls leave free.
    QString taken = QStringLiteral("seadzipxgh");
    label1Static_->setText(WithMnemonic(q(label1_), taken));
    label2Static_->setText(WithMnemonic(q(label2_), taken));

    int mode = 0;
    float setting1 = 0;
    float setting2 = 0;
    {
        auto guard = table_.lock();
        const SymptomSlot& slot = guard->entry(editedRow_ + 1);
        setting1 = slot.setting1();
        setting2 = slot.setting2();
        mode = slot.modeFlags();
    }
    {
        // Without the blockers, moving the sliders to the stored values would run onSliderMoved as
        // if a person had dragged them. The value texts are therefore drawn by explicit calls
        // further down.
        const QSignalBlocker block1(slider1_);
        const QSignalBlocker block2(slider2_);
        slider1_->setValue(static_cast<int>(setting1));
        slider2_->setValue(static_cast<int>(setting2));
    }
    zeroOutput_->setChecked((mode & kZeroOutputEnable) != 0);
    inverted_->setChecked((mode & kInvertedOutput) != 0);
    setInvertedCaption((mode & kChaseMode) != 0);

    showSlider1Value();
    showSlider2Value();
    showTargetText();
    // Filling the channel field has just marked a change through onChannelChanged. The flag is
    // cleared after that, so a freshly opened window counts as unchanged.
    settingChanged_ = false;
    fillFileList();
    setWindowTitle(windowTitle_);

    const QString shown = channel_->text();
    if (shown == QLatin1String("scene") || shown == QLatin1String("chase")) {
        QString target;
        {
            auto guard = table_.lock();
            target = q(guard->entry(editedRow_ + 1).targetName);
        }
        // An empty name would match the first file, which "OK" would then load over the slot's
        // own picture: only a named target selects its file.
        int found = -1;
        if (!target.isEmpty()) {
            for (int i = 0; i < fileList_->count(); ++i) {
                // A prefix match in list order, ignoring case: a target "red" selects "Red.sc" if
                // that is the first name beginning with it.
                if (fileList_->itemText(i).startsWith(target, Qt::CaseInsensitive)) {
                    found = i;
                    break;
                }
            }
        }
        fileList_->setCurrentIndex(found);
    } else {
        fileList_->setCurrentIndex(-1);
    }
}

void SymptomSettingsDialog::fillFileList() {
    namespace fs = std::filesystem;
    std::vector<QString> names;
    std::error_code error;
    // The working directory is walked once per suffix, and the sort below merges both groups.
    // Calls with an error code do not throw, so an unreadable directory just gives a shorter or
    // empty list. Names are kept without a path, so a later load looks in whatever is the working
    // directory then.
    for (const char* suffix : {".sc", ".ch"}) {
        fs::directory_iterator it(fs::current_path(error), error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::error_code typeError;
            if (!it->is_regular_file(typeError)) {
                continue;
            }
            const QString name = q(it->path().filename().string());
            if (endsWith(name, suffix)) {
                names.push_back(name);
            }
        }
        error.clear();
    }
    // The list is a sorted one: letter case is ignored as people read names.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names that differ only in case would otherwise compare equal and have no fixed order;
        // the second comparison puts "Red.sc" before "red.sc".
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    for (const QString& name : names) {
        fileList_->addItem(name);
    }
    // A combo box selects its first item when one is added to an empty list. Left that way, the
    // next apply would load that file, since a selection takes priority over the channel field.
    fileList_->setCurrentIndex(-1);
}

// --- Texts ---------------------------------------------------------------------------------------

void SymptomSettingsDialog::showSlider1Value() {
    slider1Text_->setText(q(Slider1ValueText(label1_, slider1_->value())));
}

void SymptomSettingsDialog::showSlider2Value() {
    slider2Text_->setText(
        q(Slider2ValueText(label2_, slider2_->value(), timeFactor_, cyclePeriod_)));
}

void SymptomSettingsDialog::showTargetText() {
    QString text = QStringLiteral("undef");
    bool dmxIn = false;
    {
        auto guard = table_.lock();
        const SymptomSlot& slot = guard->entry(editedRow_ + 1);
        int count = 0;
        int last255 = 0;
        for (int c = 1; c <= kDmxChannels; ++c) {
            const std::uint8_t value = slot.scene[static_cast<std::size_t>(c - 1)];
            if (value == 255) {
                count += 1;
                last255 = c;
            } else if (value != 0) {
                // A partly lit channel weighs two, so the count is 1 only for a single channel at
                // 255. Channel 7 alone at 255 gives 1 and shows "7"; channel 7 alone at 128 gives
                // 2 and shows "scene", as do two channels at 255. All zero leaves "undef".
                count += 2;
            }
        }
        if (count == 1) {
            text = QString::number(last255);
        } else if (count > 1) {
            text = QStringLiteral("scene");
        }
        // The checks from here on override the text found from the picture, and the later one
        // wins: chase mode, then external DMX input, then a gate name starting with "#".
        if ((slot.modeFlags() & kChaseMode) != 0) {
            text = QStringLiteral("chase");
        }
        if (slot.targetName == "DMX IN") {
            text = QStringLiteral("dmxin");
            dmxIn = true;
        }
        if (!slot.targetName.empty() && slot.targetName[0] == '#') {
            text = q(slot.targetName);
        }
    }
    // Done after the lock is released, because the text change runs onChannelChanged at once, and
    // that may go on to applySymptomSetting, which locks the table itself.
    channel_->setText(text);
    if (dmxIn) {
        externalDmx_->setChecked(true);
    }
}

// Sets the text without dropping the file selection. onChannelChanged still marks a change but
// stops before it clears the list. Tracking is on afterwards, whatever it was before.
void SymptomSettingsDialog::setChannelText(const QString& text) {
    editTracking_ = false;
    channel_->setText(text);
    editTracking_ = true;
}

// One box serves both modes: applySymptomSetting stores it in the same kInvertedOutput bit
// whichever caption it carries.
void SymptomSettingsDialog::setInvertedCaption(bool chaseMode) {
    inverted_->setText(QLatin1String(chaseMode ? kPlayOnThresholdCaption : kInvertedCaption));
}

bool SymptomSettingsDialog::holdPressed() const {
    return holdButton_->isChecked();
}

void SymptomSettingsDialog::setHold(bool pressed) {
    holdButton_->setChecked(pressed);
    holdButton_->setFont(pressed ? boldFont_ : normalFont_);
}

// --- Applying ------------------------------------------------------------------------------------

void SymptomSettingsDialog::applySymptomSetting() {
    if (editedRow_ < 0) {
        return;
    }
    const int entryNumber = editedRow_ + 1;
    const int position1 = slider1_->value();
    const int position2 = slider2_->value();
    const bool zeroChecked = zeroOutput_->isChecked();
    const bool invertedChecked = inverted_->isChecked();
    const int selected = fileList_->currentIndex();
    // A selected file wins over the channel field, which counts only when nothing is selected in
    // the list.
    const QString t = selected >= 0 ? fileList_->itemText(selected) : channel_->text();

    // Files are read before the table is locked: reading may ask about a damaged file.
    enum class File { None, Scene, Chase } file = File::None;
    bool loaded = false;
    if (selected >= 0) {
        const std::string path = t.toStdString();
        if (endsWith(t, ".sc")) {
            file = File::Scene;
            // Read into a buffer, not into the slot, so a failed load leaves the slot's present
            // picture alone.
            loaded = LoadScene(path, sceneBuffer_);
        } else if (endsWith(t, ".ch")) {
            file = File::Chase;
            loaded = LoadChase(path, loadBuffer_);
        }
    }

    bool rangeError = false;
    bool chaseMode = false;
    {
        auto guard = table_.lock();
        if (entryNumber > guard->count()) {
            return;  // the row went away under the window; its owner closes it
        }
        SymptomSlot& slot = guard->entry(entryNumber);
        slot.params[kSetting1] = static_cast<float>(position1);
        slot.params[kSetting2] = static_cast<float>(position2);
        int m = slot.modeFlags();
        if (selected >= 0) {
            slot.targetName = t.toStdString();
            if (file == File::Scene) {
                m &= ~kChaseMode;
                if (loaded) {
                    slot.scene = sceneBuffer_;
                }
            } else if (file == File::Chase && loaded) {
                // Values and times of one file together: a damaged file changes neither.
                chaseCopy_ = loadBuffer_.values;
                slot.chase.times = loadBuffer_.times;
                m |= kChaseMode;
                slot.chase.values = chaseCopy_;
            }
        } else if (t != QLatin1String("scene") && t != QLatin1String("chase") && !isDmxInWord(t)) {
            // "scene", "chase" and "dmxin" do not come here, so they keep the picture. Other text
            // replaces it, starting from an empty one: a blank field or "undef", which is longer
            // than three characters, leaves the slot without a target and raises no message.
            slot.scene.fill(0);
            slot.targetName.clear();
            const long n = leadingDecimal(t);
            if (t.startsWith(QLatin1Char('#'))) {
                slot.targetName = t.toStdString();  // a gate name
            } else if (t.size() >= 1 && t.size() <= 3) {
                // Text without a leading number reads as 0 and is refused like "600". "12" passes
                // and sets index 11 to 255, as channels count from 1. The error is only noted
                // here, since the table is still locked.
                if (n < 1 || n > kDmxChannels) {
                    rangeError = true;
                } else {
                    slot.targetName = t.toStdString();
                    slot.scene[static_cast<std::size_t>(n - 1)] = 255;
                    if ((m & kChaseMode) != 0) {
                        // Drops the whole flag word, not just the chase bit. The two checkbox
                        // flags are put back from the controls below, so those lines must stay
                        // after this one.
                        m = 0;
                    }
                }
            }
        }
        if (isDmxInWord(t)) {
            // The main window copies every received frame into this slot's scene.
            slot.targetName = "DMX IN";
            if ((m & kChaseMode) != 0) {
                m = 0;
            }
        }
        m = zeroChecked ? (m | kZeroOutputEnable) : (m & ~kZeroOutputEnable);
        m = invertedChecked ? (m | kInvertedOutput) : (m & ~kInvertedOutput);
        slot.params[kModeFlags] = static_cast<float>(m);
        chaseMode = (m & kChaseMode) != 0;
    }

    // Messages wait until the lock is gone, because the cycle reads the same entries on its own
    // thread and would be held up meanwhile.
    if (file == File::Scene && !loaded) {
        userMessages().inform("Scene don't exist.", "Scene loading");
    } else if (file == File::Chase && !loaded) {
        userMessages().inform("Chase don't exist.", "Chase loading");
    }
    if (rangeError) {
        userMessages().inform("DMX channel range is from 1 to 512!", kApplicationTitle);
    }
    setInvertedCaption(chaseMode);
    sendToMain(Request{RequestSelector::RefreshTarget, editedRow_});
    settingChanged_ = false;
}

// Applies once without pressing "Hold". With tracking off, a channel text set during the apply can
// neither clear the file selection nor start another apply. The change flag is cleared here too,
// since applySymptomSetting returns before doing so when the row is gone.
void SymptomSettingsDialog::applyAsHold() {
    settingChanged_ = true;
    editTracking_ = false;
    applySymptomSetting();
    settingChanged_ = false;
    editTracking_ = true;
}

void SymptomSettingsDialog::sendToMain(Message message) {
    bus_.send(std::move(message));
}

// --- Handlers ------------------------------------------------------------------------------------

void SymptomSettingsDialog::onOk() {
    settingChanged_ = true;
    // Must come before closeWindow, which forgets the row; the apply would then return without
    // writing.
    applySymptomSetting();
    closeWindow();
}

void SymptomSettingsDialog::onCancel() {
    closeWindow();
}

// Pressing applies the controls at once, and later changes follow as they are made. Releasing only
// stops that and takes nothing back.
void SymptomSettingsDialog::onHold() {
    if (holdPressed()) {
        setHold(false);
        return;
    }
    setHold(true);
    applyAsHold();
}

void SymptomSettingsDialog::onSliderMoved() {
    settingChanged_ = true;
    // showTargetText below rewrites the channel field. With tracking on, that would count as
    // typing, deselect the chosen file and apply a second time from inside this handler.
    editTracking_ = false;
    showSlider1Value();
    showSlider2Value();
    if (holdPressed()) {
        showTargetText();
        applySymptomSetting();
    }
    editTracking_ = true;
}

void SymptomSettingsDialog::onChannelChanged() {
    settingChanged_ = true;
    if (!editTracking_) {
        return;
    }
    // Typed text replaces a chosen file. If the selection stayed, the apply would load the file
    // and ignore what was typed.
    fileList_->setCurrentIndex(-1);
    if (holdPressed()) {
        applySymptomSetting();
    }
}

void SymptomSettingsDialog::onChannelFocus() {
    const QString text = channel_->text();
    // These words describe a state and are no channel to edit, so the field is emptied for typing.
    // Numbers, gate names and "dmxin" stay.
    if (text == QLatin1String("scene") || text == QLatin1String("chase") ||
        text == QLatin1String("undef")) {
        channel_->setText(QString());
    }
}

void SymptomSettingsDialog::onFileListChanged() {
    if (editedRow_ < 0) {
        return;  // entry 0 holds the count, never a symptom
    }
    settingChanged_ = true;
    const int selected = fileList_->currentIndex();
    const QString text = selected >= 0 ? fileList_->itemText(selected) : QString();
    if (endsWith(text, ".sc")) {
        setInvertedCaption(false);
        inverted_->setChecked(false);
        setChannelText(QStringLiteral("scene"));
    } else if (endsWith(text, ".ch")) {
        setInvertedCaption(true);
        int mode = 0;
        {
            auto guard = table_.lock();
            mode = guard->entry(editedRow_ + 1).modeFlags();
        }
        // The box is ticked only when the slot is not yet in chase mode. A slot that already plays
        // a chase keeps its present choice when another chase file is picked.
        if ((mode & kChaseMode) == 0) {
            inverted_->setChecked(true);
        }
        setChannelText(QStringLiteral("chase"));
    }
    if (holdPressed()) {
        applySymptomSetting();
    }
}

void SymptomSettingsDialog::onOutputFlagClicked() {
    settingChanged_ = true;
    if (holdPressed()) {
        applySymptomSetting();
    }
}

void SymptomSettingsDialog::onExternalDmxIn() {
    settingChanged_ = true;
    // Either way the click first empties the slot, even without "Hold". If the box is now ticked,
    // "dmxin" is put in the field and reaches the slot with the next apply; if not, the target
    // stays "undef".
    onDisable();
    if (externalDmx_->isChecked()) {
        channel_->setText(QStringLiteral("dmxin"));
    }
    if (holdPressed()) {
        applySymptomSetting();
    }
}

// Takes effect on the slot at once, with or without "Hold", and Cancel does not bring the old
// target back. The slot is locked in two short sections because setting the text between them can
// run applySymptomSetting, which takes the lock itself.
void SymptomSettingsDialog::onDisable() {
    if (editedRow_ < 0) {
        return;  // entry 0 holds the count, never a symptom
    }
    settingChanged_ = true;
    {
        auto guard = table_.lock();
        SymptomSlot& slot = guard->entry(editedRow_ + 1);
        slot.scene.fill(0);
        slot.chase.times.fill(0.0f);
        slot.params[kModeFlags] = 0.0f;
    }
    chaseCopy_.fill(0);
    // Cleared before the apply below, which takes both flags from the boxes and would otherwise
    // set them again in the emptied slot.
    zeroOutput_->setChecked(false);
    inverted_->setChecked(false);
    channel_->setText(QStringLiteral("undef"));
    {
        auto guard = table_.lock();
        guard->entry(editedRow_ + 1).targetName.clear();
    }
    applySymptomSetting();
    sendToMain(Request{RequestSelector::RefreshTarget, editedRow_});
}

void SymptomSettingsDialog::onEdit() {
    if (editedRow_ < 0) {
        return;  // entry 0 holds the count, never a symptom
    }
    // Asked only when something changed since the last apply. After "No" the editor gets the slot
    // as it stands, and the change stays marked.
    if (settingChanged_ &&
        userMessages().show("Would you apply scene before editing?", "Edit Scene",
                            MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes) {
        applyAsHold();
    }
    {
        auto guard = table_.lock();
        SymptomSlot& slot = guard->entry(editedRow_ + 1);
        // Read after the possible apply above, so a chase file applied just now already opens as a
        // chase.
        editRequest_.kind = (slot.modeFlags() & kChaseMode) != 0 ? SceneEditRequest::kChase
                                                                 : SceneEditRequest::kScene;
        editRequest_.scene = &slot.scene;
        editRequest_.chaseValues = &chaseCopy_;
        editRequest_.chaseTimes = &slot.chase.times;
        editRequest_.targetName = &slot.targetName;
        editRequest_.table = &table_;
    }
    // The request is a member, so the pointer stays valid after this handler returns; the next
    // "Edit" overwrites the same object.
    sendToMain(SceneEdit{&editRequest_});
}

void SymptomSettingsDialog::onGraph() {
    // Only the row number is sent; control values not yet applied are neither passed along nor
    // written first.
    sendToMain(OpenGraph{editedRow_});
}

}  // namespace tarvolin
