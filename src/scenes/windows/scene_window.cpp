/*
 * Edits a scene of 512 channels through one block of 16 faders and collects scenes into a timed
 * chase. The working scene and chase are members that liveInputs() exposes by pointer, so edits
 * reach a reader of those inputs without a copy. Commands change this data first and then call
 * refreshFaders() or rebuildList() to show it, while refreshing_ marks widget changes that come
 * from the code and not from the user. In fixture mode the faders work on fixtureValues_ instead
 * of scene_, and applyFixtureValues() follows their changes. List rows count from 0 and chase
 * columns from 1, and the two must stay in step.
 */
#include "scenes/windows/scene_window.h"

#include <unistd.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "dmx/c_number.h"
#include "engine/message_bus.h"
#include "platform/user_messages.h"
#include "scenes/chase_editing.h"
#include "scenes/scene_files.h"
#include "scenes/windows/scene_drift_dialog.h"

namespace tarvolin {

namespace {

// The format must take a string and then a double, as the arguments are passed on unchecked. A
// name that does not fit is cut at the end of the buffer, and the time after it is lost with it.
QString Format(const char* format, const std::string& name, double value) {
    char text[400];
    std::snprintf(text, sizeof text, format, name.c_str(), value);
    return QString::fromUtf8(text);
}

QString Format(const char* format, int number, double value) {
    char text[100];
    std::snprintf(text, sizeof text, format, number, value);
    return QString::fromUtf8(text);
}

// The base name of a path: after the last separator, cut at its first ".".
QString BaseName(const std::string& path) {
    std::string name = path;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // The folder is gone by now, so a dot in it cannot cut the name. The search runs from the
    // front: "/shows/blue.night.sc" gives "blue".
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return QString::fromStdString(name);
}

// Starts in the working directory, the same folder workPath() builds its names from. A cancelled
// dialog gives nullopt, which the callers take as "do nothing".
std::optional<std::string> OpenDialog(QWidget* owner, const QString& title, const QString& filter,
                                      const QString& extension) {
    QFileDialog dialog(owner, title, QDir::currentPath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(extension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// The fader columns, which scroll sideways only when the whole window would otherwise be wider
// than the screen (a large font): then the window stays on the screen and every fader within
// reach. Without a frame or a background of its own it looks as if it were not there.
class ChannelScrollArea final : public QScrollArea {
public:
    ChannelScrollArea() {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // How many pixels of the columns may be scrolled out of view at the smallest size.
    void setShrinkable(int pixels) {
        shrinkable_ = std::max(0, pixels);
        // A layout asks for the size hints again only when told that they changed.
        updateGeometry();
    }
    int shrinkable() const { return shrinkable_; }
    // All the columns, as QScrollArea's own hint would bound them to a few dozen text lines.
    QSize sizeHint() const override { return widget()->sizeHint().expandedTo(minimumSizeHint()); }
    // With 900 pixels of columns and 200 shrinkable, the smallest width is 700 and the height
    // grows by that of the scroll bar. With nothing shrinkable the columns fit, no bar can appear
    // and no room is kept for one.
    QSize minimumSizeHint() const override {
        const QSize columns = widget()->minimumSizeHint();
        if (shrinkable_ == 0)
            return columns;
        // Room under the columns for the scroll bar, so that it never covers the values.
        return QSize(columns.width() - shrinkable_,
                     columns.height() + horizontalScrollBar()->sizeHint().height());
    }

private:
    int shrinkable_ = 0;
};

std::optional<std::string> QtSceneWindowDialogs::openScene(QWidget* owner) {
    return OpenDialog(owner, QStringLiteral("Open"),
                      QStringLiteral("Tarvolin (*.sc);;All files (*.*)"), QStringLiteral("sc"));
}

std::optional<std::string> QtSceneWindowDialogs::openChase(QWidget* owner) {
    return OpenDialog(owner, QStringLiteral("Open"),
                      QStringLiteral("Tarvolin (*.ch);;All files (*.*)"), QStringLiteral("ch"));
}

// On entry first and drift are the numbers to offer. All three references are written back even
// after a cancel, so a caller must look at the result before it uses them.
bool QtSceneWindowDialogs::askDrift(QWidget* owner, bool chaseForm, int& first, int& drift,
                                    int& flags) {
    SceneDriftDialog dialog(owner);
    dialog.prepare(chaseForm ? SceneDriftDialog::Form::Chase : SceneDriftDialog::Form::Scene, first,
                   drift);
    const bool ok = dialog.exec() == QDialog::Accepted;
    first = dialog.firstChannel();
    drift = dialog.drift();
    flags = dialog.flags();
    return ok;
}

// --- Construction --------------------------------------------------------------------------------

SceneWindow::SceneWindow(MessageBus* bus, AxisChannelSets* axis, SceneWindowDialogs* dialogs,
                         QWidget* parent)
    : QDialog(parent), bus_(bus), axis_(axis) {
    // The window owns only the dialogs it makes itself. Those passed in are kept as a plain
    // pointer and must outlive the window.
    if (!dialogs) {
        ownDialogs_ = std::make_unique<QtSceneWindowDialogs>();
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    setWindowTitle(QStringLiteral("Scene Setting"));
    setModal(false);
    chase_.makeEmpty();
    buildControls();
    blink_.setSingleShot(true);
    connect(&blink_, &QTimer::timeout, this, &SceneWindow::blinkTick);
    // Possible only after buildControls(), since it writes to the faders, the numbers and the
    // block label made there.
    setBlock(0);
    refreshTotals();
    activeButton_->setFocus();
}

SceneWindow::~SceneWindow() = default;

void SceneWindow::buildControls() {
    // Every fader column has one width from the font, wide enough for "0x10" typed under it, so
    // the faders, their values and their channel numbers stand in one column at any font and the
    // pitch never depends on what else the window holds.
    const QFontMetrics metrics = fontMetrics();
    const int columnWidth =
        metrics.horizontalAdvance(QStringLiteral("0x10")) + 2 * metrics.averageCharWidth();
    auto* faderGrid = new QGridLayout;
    faderGrid->setHorizontalSpacing(metrics.averageCharWidth() / 2 + 1);
    for (int i = 0; i < kFaders; ++i) {
        auto* slider = new QSlider(Qt::Vertical);
        // The slider's own value is the channel value, so that its groove fills from the bottom;
        // the fader position (0 at the top, which is full) is 255 minus it.
        slider->setRange(0, 255);
        slider->setValue(0);
        slider->setMinimumHeight(12 * metrics.height());
        auto* edit = new QLineEdit(QStringLiteral("0"));
        // Four characters so that hexadecimal values such as "0x10" can be typed.
        edit->setMaxLength(4);
        edit->setFixedWidth(columnWidth);
        edit->setAlignment(Qt::AlignHCenter);
        auto* number = new QLabel;
        number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        number->setFixedWidth(columnWidth);
        faders_[static_cast<std::size_t>(i)] = slider;
        faderEdits_[static_cast<std::size_t>(i)] = edit;
        channelNumbers_[static_cast<std::size_t>(i)] = number;
        faderGrid->setColumnMinimumWidth(i, columnWidth);
        faderGrid->addWidget(slider, 0, i, Qt::AlignHCenter);
        faderGrid->addWidget(edit, 1, i, Qt::AlignHCenter);
        faderGrid->addWidget(number, 2, i, Qt::AlignHCenter);
        connect(slider, &QSlider::valueChanged, this, [this, i] { onFaderMoved(i); });
        // textEdited fires for typing only, not for setText(), so showing a value does not come
        // back as input. The slider's valueChanged fires for both, hence the refreshing_ check in
        // onFaderMoved().
        connect(edit, &QLineEdit::textEdited, this, [this, i] { onFaderTextEdited(i); });
    }
    blockSlider_ = new QSlider(Qt::Horizontal);
    blockSlider_->setRange(0, kBlocks - 1);
    // setBlock() moves this slider itself; the check keeps that move from calling setBlock()
    // again.
    connect(blockSlider_, &QSlider::valueChanged, this, [this](int b) {
        if (!refreshing_)
            setBlock(b);
    });
    auto* prev = new QPushButton(QStringLiteral("<<"));
    auto* next = new QPushButton(QStringLiteral(">>"));
    connect(prev, &QPushButton::clicked, this, &SceneWindow::onPrevBlock);
    connect(next, &QPushButton::clicked, this, &SceneWindow::onNextBlock);
    blockLabel_ = new QLabel;
    auto* blockRow = new QHBoxLayout;
    blockRow->addWidget(prev);
    blockRow->addWidget(blockSlider_, 1);
    blockRow->addWidget(next);
    blockRow->addWidget(blockLabel_);

    auto* columns = new QWidget;
    // QScrollArea wants the layout in place before the widget is handed to setWidget().
    columns->setLayout(faderGrid);
    faderGrid->setContentsMargins(0, 0, 0, 0);
    channelScroll_ = new ChannelScrollArea;
    channelScroll_->setWidget(columns);
    // The group's own shade shows through, as it did before the columns could scroll.
    channelScroll_->viewport()->setAutoFillBackground(false);
    // setWidget() switches this on, so it can only be switched off afterwards.
    columns->setAutoFillBackground(false);

    faderGroup_ = new QGroupBox(QStringLiteral("Direct DMX512 Faders"));
    auto* faderBox = new QVBoxLayout(faderGroup_);
    faderBox->addWidget(channelScroll_);
    faderBox->addLayout(blockRow);

    // Makes a command button bound to a slot of this window. It is not auto-default, because Enter
    // has a meaning of its own here, decided in eventFilter().
    auto button = [this](const char* caption, void (SceneWindow::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };

    // Scene commands. The captions are written with fewer letters than there are captions: the
    // live and the most used commands take one each; the four file buttons, two captions twice,
    // are left to the mouse and Tab.
    sceneName_ = new QLineEdit(QStringLiteral("Scene1"));
    auto* sceneBox = new QGridLayout;
    sceneBox->addWidget(sceneName_, 0, 0, 1, 2);
    sceneBox->addWidget(button("&Save Scene", &SceneWindow::onSaveScene), 1, 0);
    sceneBox->addWidget(button("&Load Scene", &SceneWindow::onLoadScene), 1, 1);
    sceneBox->addWidget(button("Open File", &SceneWindow::onOpenSceneFile), 2, 0);
    sceneBox->addWidget(button("Insert File", &SceneWindow::onInsertSceneFile), 2, 1);
    sceneBox->addWidget(button("All O&N", &SceneWindow::onAllOn), 3, 0);
    sceneBox->addWidget(button("&Clear", &SceneWindow::onClear), 3, 1);
    sceneBox->addWidget(button("Color P&icker", &SceneWindow::onColorPicker), 4, 0);
    // Enabled once the window has a patch to drive.
    patchButton_ = new QPushButton(QStringLiteral("&Patch"));
    patchButton_->setCheckable(true);
    patchButton_->setAutoDefault(false);
    patchButton_->setEnabled(false);
    connect(patchButton_, &QPushButton::clicked, this, &SceneWindow::onPatch);
    sceneBox->addWidget(patchButton_, 4, 1);
    activeButton_ = button("&Active", &SceneWindow::onActive);
    sceneBox->addWidget(activeButton_, 5, 0, 1, 2);
    solo_ = new QCheckBox(QStringLiteral("S&olo"));
    dmxIn_ = new QCheckBox(QStringLiteral("DM&X IN"));
    sceneBox->addWidget(solo_, 6, 0);
    sceneBox->addWidget(dmxIn_, 6, 1);
    sceneBox->setRowStretch(7, 1);

    // Chase commands.
    list_ = new QListWidget;
    // A double click selects the row first, so onSceneOn() finds it as the selected entry.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { onSceneOn(); });
    fadeTime_ = new QLineEdit(QStringLiteral("0"));
    auto* fadeRow = new QHBoxLayout;
    auto* fadeLabel = new QLabel(QStringLiteral("&Fade Time:"));
    fadeLabel->setBuddy(fadeTime_);
    fadeRow->addWidget(fadeLabel);
    fadeRow->addWidget(fadeTime_);
    fadeRow->addWidget(new QLabel(QStringLiteral("[s]")));
    auto* addScene = button("A&dd Scene", &SceneWindow::onAddScene);
    auto* track = new QPushButton(QStringLiteral("Trac&k"));
    track->setAutoDefault(false);
    connect(track, &QPushButton::clicked, this, [this] { onTrack(); });
    playButton_ = button("Pla&y Chase", &SceneWindow::onPlayChase);
    scenesLabel_ = new QLabel;
    totalLabel_ = new QLabel;
    chaseName_ = new QLineEdit(QStringLiteral("Chase1"));
    auto* chaseButtons = new QGridLayout;
    chaseButtons->addWidget(addScene, 0, 0);
    chaseButtons->addWidget(button("&Update", &SceneWindow::onUpdate), 0, 1);
    chaseButtons->addWidget(button("Set &Times", &SceneWindow::onSetTimes), 1, 0);
    chaseButtons->addWidget(button("Sc&ene On", &SceneWindow::onSceneOn), 1, 1);
    chaseButtons->addWidget(button("&Remove One", &SceneWindow::onRemoveOne), 2, 0);
    chaseButtons->addWidget(button("Re&move All", &SceneWindow::onRemoveAll), 2, 1);
    chaseButtons->addWidget(track, 3, 0);
    chaseButtons->addWidget(playButton_, 3, 1);
    chaseButtons->addWidget(scenesLabel_, 4, 0);
    chaseButtons->addWidget(totalLabel_, 4, 1);
    chaseButtons->addWidget(chaseName_, 5, 0, 1, 2);
    chaseButtons->addWidget(button("Sa&ve Chase", &SceneWindow::onSaveChase), 6, 0);
    chaseButtons->addWidget(button("Load C&hase", &SceneWindow::onLoadChase), 6, 1);
    chaseButtons->addWidget(button("Insert File", &SceneWindow::onInsertChaseFile), 7, 0);
    chaseButtons->addWidget(button("Open File", &SceneWindow::onOpenChaseFile), 7, 1);
    auto* chaseBox = new QVBoxLayout;
    chaseBox->addWidget(list_, 1);
    chaseBox->addLayout(fadeRow);
    chaseBox->addLayout(chaseButtons);

    // The chase list takes what the window gives beyond the faders and the buttons; its entries
    // ("scenaN20, 10.000") fit without a horizontal scroll bar.
    list_->setMinimumHeight(5 * metrics.height());
    list_->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("scenaN20, 100.000")) +
                           list_->verticalScrollBar()->sizeHint().width() +
                           2 * list_->frameWidth());
    auto* top = new QHBoxLayout;
    top->addWidget(faderGroup_, 0);
    top->addLayout(sceneBox, 0);
    top->addLayout(chaseBox, 1);

    // The fixture buttons' strip, shown only in fixture mode (the reduced window hides it).
    fixtureStrip_ = new QWidget;
    fixtureStrip_->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fixtureStrip_);

    // The first size is as low as the controls allow, so the window stands beside the others on
    // a small screen; the chase list grows with the window. It is never wider than the screen.
    fitToScreen();
    // Comes after fitToScreen(), because the share of columns that may scroll goes into both size
    // hints.
    resize(std::min(sizeHint().width(), screenRoom().width()), minimumSizeHint().height());

    // Keys the window handles wherever the focus is: arrows, Enter and Delete.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // The loop reaches the children that exist by now; one created later does not get the filter
    // from here.
    installEventFilter(this);
}

// --- Showing and the hand-over -----------------------------------------------------------------

QSize SceneWindow::screenRoom() const {
    const QScreen* shownOn = screen();
    // With no screen known the room is practically endless, so fitToScreen() finds no excess and
    // leaves every column in view.
    if (!shownOn)
        return QSize(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    // The frame the window manager will draw: its own once the window has one, else a border
    // on each side as the style draws a window's.
    QMargins frame;
    if (const QWindow* handle = windowHandle())
        frame = handle->frameMargins();
    if (frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        // The style's title height may be too small for a large font. With a font 16 pixels high
        // and a border of 4, at least 24 pixels are set aside.
        const int title = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this),
                                   fontMetrics().height() + 2 * border);
        frame = QMargins(border, title, border, border);
    }
    return shownOn->availableGeometry().marginsRemoved(frame).size();
}

void SceneWindow::fitToScreen() {
    // Before the window is first shown its children count as hidden, and a change of their size
    // hints reaches no layout by itself.
    auto relayout = [this] {
        // Works from the inside outwards: the group's layout drops its cached hints before the
        // window's layout asks for them.
        faderGroup_->layout()->invalidate();
        faderGroup_->updateGeometry();
        layout()->invalidate();
        layout()->activate();
    };
    // Measured with every column in view, which makes the window as wide as that for a moment.
    const QSize before = size();
    const bool resized = testAttribute(Qt::WA_Resized);
    const int was = channelScroll_->shrinkable();
    channelScroll_->setShrinkable(0);
    relayout();
    // A smallest width of 1500 pixels in a room of 1366 gives 134, and that many pixels become
    // scrollable. A window that fits gives a negative number, which the clamp below turns into 0.
    const int excess = minimumSizeHint().width() - screenRoom().width();
    // At least two columns stay in view, however narrow the screen.
    const QWidget& columns = *channelScroll_->widget();
    const int twoColumns = 2 * faderEdits_[0]->minimumWidth() + 2 * columns.layout()->spacing();
    // std::clamp needs an upper bound that is not below the lower one; it holds because the
    // columns together are wider than two of them.
    channelScroll_->setShrinkable(
        std::clamp(excess, 0, columns.minimumSizeHint().width() - twoColumns));
    relayout();
    // Measuring with every column in view can have widened the window, so its earlier size is put
    // back, but no smaller than the new minimum. When no share was scrollable before or is now,
    // there is nothing to undo.
    if (was != 0 || channelScroll_->shrinkable() != 0) {
        resize(before.expandedTo(minimumSize()));
        // resize() marks the window as explicitly sized, which keeps Qt from choosing a size when
        // it is shown. The resize here must not count as such a choice, so the earlier mark is
        // restored.
        setAttribute(Qt::WA_Resized, resized);
    }
}

void SceneWindow::showEvent(QShowEvent* event) {
    // The screen may have changed since the window was built or last shown.
    if (!event->spontaneous()) {
        // Reached only when the program shows the window. A spontaneous show, such as a restore
        // after minimizing, comes from the window system and keeps the size.
        fitToScreen();
        if (width() > screenRoom().width())
            resize(std::max(minimumSizeHint().width(), screenRoom().width()), height());
    }
    QDialog::showEvent(event);
}

// Opens the window with nothing live. Both captions are written out because the blinking may have
// left one blank; a blink timer still running stops at its next tick, when it finds both flags
// down.
void SceneWindow::showFromMain() {
    sceneActive_ = false;
    chasePlaying_ = false;
    activeButton_->setText(QStringLiteral("&Active"));
    playButton_->setText(QStringLiteral("Pla&y Chase"));
    show();
    raise();
    activateWindow();
}

// The flags are copies and hold for the moment of the call. The scene and chase are pointers to
// the members, so they show later edits but must not be used after the window is gone.
SceneWindowInputs SceneWindow::liveInputs() const {
    SceneWindowInputs inputs;
    inputs.exists = true;
    inputs.visible = isVisible();
    inputs.liveOutput = sceneActive_;
    inputs.chasePlay = chasePlaying_;
    inputs.solo = solo_->isChecked();
    inputs.scene = &scene_;
    inputs.chase = &chase_;
    return inputs;
}

// The close is refused and the window only hidden, so that the working scene and chase are still
// there when it is shown again.
void SceneWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    emit windowHidden();
}

// Escape arrives here through QDialog. The base version is not called, so rejected() is not
// emitted; windowHidden() is what tells others.
void SceneWindow::reject() {
    hide();
    emit windowHidden();
}

bool SceneWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = focusWidget();
    // In these three fields Left and Right move the text cursor. The value fields under the faders
    // are left out on purpose of this test, so there the arrows change the block.
    const bool inNameOrTime = focus == sceneName_ || focus == chaseName_ || focus == fadeTime_;
    switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (inNameOrTime)
                return false;
            // One step too far is harmless, as setBlock() clamps: Left in block 0 shows block 0
            // again.
            setBlock(block_ + (key->key() == Qt::Key_Left ? -1 : 1));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Outside the two name fields Enter adds the scene to the chase, even with the focus
            // on a button, because returning true keeps the key from that button.
            if (focus == sceneName_)
                onSaveScene();
            else if (focus == chaseName_)
                onSaveChase();
            else
                onAddScene();
            return true;
        case Qt::Key_Delete:
            // Anywhere else Delete goes on to the widget, so that it erases text in an edit.
            if (focus == list_) {
                onRemoveOne();
                return true;
            }
            return false;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

// --- Faders and blocks -------------------------------------------------------------------------

void SceneWindow::setBlock(int block) {
    // Callers may pass a block beyond either end. Block 2 stands for channels 33 to 48.
    block_ = std::clamp(block, 0, kBlocks - 1);
    char text[64];
    std::snprintf(text, sizeof text, "DMX512 addres block: %d to %d", 16 * block_ + 1,
                  16 * block_ + 16);
    blockLabel_->setText(QString::fromLatin1(text));
    for (int i = 0; i < kFaders; ++i) {
        channelNumbers_[static_cast<std::size_t>(i)]->setText(QString::number(16 * block_ + i + 1));
    }
    {
        // The old state is put back rather than false, so a call from within another refresh does
        // not end that refresh early.
        const bool was = refreshing_;
        refreshing_ = true;
        blockSlider_->setValue(block_);
        refreshing_ = was;
    }
    refreshFaders();
    updateFaderToolTips();
    updateFaderEnabling();
}

void SceneWindow::setChannelNames(const ToolTipTexts* names) {
    // Only the pointer is kept, so the texts must stay alive as long as the window uses them.
    // Setting the same block again renews the tool tips.
    channelNames_ = names;
    setBlock(block_);
}

void SceneWindow::onPrevBlock() {
    setBlock(block_ - 1);
}

void SceneWindow::onNextBlock() {
    setBlock(block_ + 1);
    faders_[0]->setFocus();
}

void SceneWindow::refreshFaders() {
    const DmxUniverse& data = fixtureMode_ ? fixtureValues_ : scene_;
    const bool was = refreshing_;
    refreshing_ = true;
    for (int i = 0; i < kFaders; ++i) {
        // Entries count from 0 and channels from 1: block 2, fader 3 reads entry 35, which is
        // channel 36.
        const int value = data[static_cast<std::size_t>(16 * block_ + i)];
        faders_[static_cast<std::size_t>(i)]->setValue(value);
        faderEdits_[static_cast<std::size_t>(i)]->setText(QString::number(value));
    }
    refreshing_ = was;
    // Callers such as onClear() and onColorRequest() write fixtureValues_ directly and rely on
    // this call to pass the values on.
    if (fixtureMode_)
        applyFixtureValues();
}

// Position counts down from the top: slider value 200 is position 55, and position 0 is full.
int SceneWindow::faderPosition(int fader) const {
    return 255 - faders_[static_cast<std::size_t>(fader)]->value();
}

void SceneWindow::setFaderPosition(int fader, int position) {
    faders_[static_cast<std::size_t>(fader)]->setValue(255 - position);
}

void SceneWindow::onFaderMoved(int fader) {
    if (refreshing_)
        return;
    DmxUniverse& data = fixtureMode_ ? fixtureValues_ : scene_;
    const auto value = static_cast<std::uint8_t>(255 - faderPosition(fader));
    std::uint8_t& entry = data[static_cast<std::size_t>(16 * block_ + fader)];
    // A value that is already stored changes nothing, so the text in the edit is left as it
    // stands.
    if (entry == value)
        return;
    entry = value;
    const bool was = refreshing_;
    refreshing_ = true;
    faderEdits_[static_cast<std::size_t>(fader)]->setText(QString::number(value));
    refreshing_ = was;
    if (fixtureMode_)
        applyFixtureValues();
}

void SceneWindow::onFaderTextEdited(int fader) {
    if (refreshing_)
        return;
    const std::int64_t value =
        ParseCNumber(faderEdits_[static_cast<std::size_t>(fader)]->text().toStdString());
    // A value out of range is skipped while the text stays as typed. Typing "300" stores 3, then
    // 30, and refuses 300, so the channel remains at 30.
    if (value < 0 || value > 255)
        return;
    DmxUniverse& data = fixtureMode_ ? fixtureValues_ : scene_;
    data[static_cast<std::size_t>(16 * block_ + fader)] = static_cast<std::uint8_t>(value);
    const bool was = refreshing_;
    refreshing_ = true;
    faders_[static_cast<std::size_t>(fader)]->setValue(static_cast<int>(value));
    refreshing_ = was;
    if (fixtureMode_)
        applyFixtureValues();
}

void SceneWindow::moveToFirstUsedBlock() {
    // The first entry that is not zero picks the block: entry 37 divided by 16 gives block 2,
    // channels 33 to 48. A scene of zeros has no such entry, so the block stays and only the
    // faders are refreshed.
    const auto used = std::find_if(scene_.begin(), scene_.end(), [](std::uint8_t v) { return v; });
    if (used != scene_.end())
        setBlock(static_cast<int>(used - scene_.begin()) / 16);
    else
        refreshFaders();
}

// --- Scene commands ----------------------------------------------------------------------------

void SceneWindow::onAllOn() {
    scene_.fill(255);
    refreshFaders();
}

// Clears both sets of values, so the one the faders do not show at the moment holds nothing old
// either.
void SceneWindow::onClear() {
    scene_.fill(0);
    fixtureValues_.fill(0);
    refreshFaders();
}

std::string SceneWindow::workPath(const QString& name, const char* extension) const {
    char directory[4096];
    // When the working directory cannot be read, or its path does not fit the buffer, "." still
    // names the same place. In "/shows" the name "Scene1" becomes "/shows/Scene1.sc".
    const std::string folder = getcwd(directory, sizeof directory) ? directory : ".";
    return folder + "/" + name.toStdString() + extension;
}

void SceneWindow::notifySaved(SavedFileKind kind, const std::string& fileName) {
    // The bus is optional: without one the file is saved all the same and no message goes out.
    if (bus_)
        bus_->send(Message{SavedFile{kind, fileName}});
}

void SceneWindow::onSaveScene() {
    const QString name = sceneName_->text();
    if (!SaveScene(workPath(name, ".sc"), scene_)) {
        // A failed save is reported in the name field itself, so the name has to be typed again.
        sceneName_->setText(QStringLiteral("#error"));
        return;
    }
    // The message carries the file name alone, without the folder workPath() put in front.
    notifySaved(SavedFileKind::Scene, name.toStdString() + ".sc");
}

void SceneWindow::onLoadScene() {
    leaveFixtureMode();
    // Read into a copy, so a file that cannot be loaded leaves the working scene as it was.
    SceneData loaded{};
    if (!LoadScene(workPath(sceneName_->text(), ".sc"), loaded)) {
        userMessages().inform("Scene don't exist.", "Scene loading...");
        return;
    }
    scene_ = loaded;
    refreshFaders();
}

void SceneWindow::onOpenSceneFile() {
    const std::optional<std::string> path = dialogs_->openScene(this);
    if (!path)
        return;
    // Done only once a file is chosen: cancelling the dialog keeps fixture mode.
    leaveFixtureMode();
    SceneData loaded{};
    if (!LoadScene(*path, loaded)) {
        userMessages().inform("Scene don't exist.", "Scene loading...");
        return;
    }
    scene_ = loaded;
    sceneName_->setText(BaseName(*path));
    moveToFirstUsedBlock();
}

void SceneWindow::onInsertSceneFile() {
    const std::optional<std::string> path = dialogs_->openScene(this);
    if (!path)
        return;
    SceneData loaded{};
    if (!LoadScene(*path, loaded)) {
        userMessages().inform("Scene don't exist.", "Scene loading...");
        return;
    }
    const int firstUsed = FirstUsedChannel(loaded);
    // The question overwrites first with the user's answer, while InsertShift() needs the scene's
    // real first channel as well; hence two variables.
    int first = firstUsed;
    int drift = driftOrigin_;
    int flags = 0;
    if (!dialogs_->askDrift(this, false, first, drift, flags))
        return;
    InsertShiftedScene(scene_, loaded, InsertShift(drift, first, firstUsed),
                       (flags & SceneDriftDialog::kInvertScene) != 0);
    // An accepted drift is offered at the next insert. Scene and chase inserts share this value,
    // and a cancel does not touch it.
    driftOrigin_ = drift;
    refreshFaders();
}

void SceneWindow::onColorPicker() {
    if (!picker_) {
        // Made at the first click and kept, so later clicks bring back the same picker. Its colors
        // arrive in onColorRequest() through the callback.
        picker_ = new ColorPickerDialog([this](const ColorRequest& r) { onColorRequest(r); }, this);
    }
    picker_->show();
    picker_->raise();
    refreshFaders();
}

void SceneWindow::onTrack() {
    if (!trackGenerator_) {
        // Without the main window's sets the generator still draws; its writes then ask first.
        AxisChannelSets& axis = axis_ ? *axis_ : ownAxis_;
        trackGenerator_ = new TrackGenerator(scene_, chase_, axis, this);
        // Connected once, together with the creation. Connecting on every click would run the
        // slots several times for one signal.
        connect(trackGenerator_, &TrackGenerator::trackWritten, this, [this] { onTrackWritten(); });
        connect(trackGenerator_, &TrackGenerator::sceneChanged, this, [this] { refreshFaders(); });
    }
    trackGenerator_->show();
    trackGenerator_->raise();
}

void SceneWindow::onColorRequest(const ColorRequest& request) {
    // All the channels are checked before the first write, so a request with one bad channel
    // changes nothing. They count from 0 here, unlike the numbers under the faders.
    for (int channel : request.channels) {
        if (channel < 0 || channel > 511)
            return;
    }
    DmxUniverse& data = fixtureMode_ ? fixtureValues_ : scene_;
    for (std::size_t i = 0; i < 3; ++i)
        data[static_cast<std::size_t>(request.channels[i])] = request.values[i];
    refreshFaders();
}

void SceneWindow::onDmxFrame(const DmxUniverse& frame, int receiveFirst, int receiveCount) {
    if (dmxIn_->isChecked()) {
        // Channels count from 1 here and are cut to the universe: a first channel of 510 with a
        // count of 10 would end at 519, so only 510 to 512 are copied.
        const int from = std::max(receiveFirst, 1);
        const int to = std::min(receiveFirst + receiveCount - 1, kDmxChannels);
        for (int channel = from; channel <= to; ++channel)
            scene_[static_cast<std::size_t>(channel - 1)] =
                frame[static_cast<std::size_t>(channel - 1)];
    }
    refreshFaders();
}

// --- Playback buttons --------------------------------------------------------------------------

void SceneWindow::startBlinking() {
    // A short first wait, so that the caption reacts almost at once. Starting a timer that already
    // runs replaces its pending tick.
    blink_.start(10);
}

void SceneWindow::onActive() {
    sceneActive_ = !sceneActive_;
    // Switching off needs no work here: the next blinkTick() sees the flag down and brings the
    // caption back.
    if (sceneActive_) {
        playButton_->setText(QStringLiteral("Pla&y Chase"));
        startBlinking();
    }
}

void SceneWindow::onPlayChase() {
    // sceneActive_ is left alone, so both flags can be up together; liveInputs() then reports
    // both, along with the Solo box.
    chasePlaying_ = !chasePlaying_;
    if (chasePlaying_) {
        activeButton_->setText(QStringLiteral("&Active"));
        startBlinking();
    } else {
        playButton_->setText(QStringLiteral("Pla&y Chase"));
    }
}

// Alternates between two phases told apart by the captions themselves. If one is empty, both are
// written again and stay for 350 ms; otherwise the live buttons go blank for 300 ms. The timer is
// single-shot, so each tick starts the next one, and the blinking ends at the tick that finds both
// flags down.
void SceneWindow::blinkTick() {
    const QString active = QStringLiteral("&Active");
    const QString play = QStringLiteral("Pla&y Chase");
    if (!sceneActive_ && !chasePlaying_) {
        blink_.stop();
        activeButton_->setText(active);
        playButton_->setText(play);
        return;
    }
    if (activeButton_->text().isEmpty() || playButton_->text().isEmpty()) {
        activeButton_->setText(active);
        playButton_->setText(play);
        blink_.start(350);
        return;
    }
    // A blank caption keeps its letter: Alt and it work at every moment of the blinking.
    auto blank = [](QPushButton& button) {
        // setText() replaces the shortcut with the letter marked in the new text, and an empty
        // text has none. It is therefore read before and set again after.
        const QKeySequence letter = button.shortcut();
        button.setText(QString());
        button.setShortcut(letter);
    };
    if (chasePlaying_)
        blank(*playButton_);
    // With Solo checked, a playing chase keeps the scene's button still, so only the chase button
    // blinks.
    if (sceneActive_ && !(solo_->isChecked() && chasePlaying_))
        blank(*activeButton_);
    blink_.start(300);
}

// --- Chase commands ----------------------------------------------------------------------------

int SceneWindow::selectedEntry() const {
    // Gives the row counted from 0, or -1 when nothing is selected. The same scene stands in the
    // chase at column row + 1, so row 0 has its time in times[1].
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.front());
}

float SceneWindow::readFadeTime() const {
    // atof reads as far as the text makes a number: "2.5s" gives 2.5, and text without a leading
    // number gives 0.
    return static_cast<float>(std::atof(fadeTime_->text().toStdString().c_str()));
}

void SceneWindow::refreshTotals() {
    const int n = list_->count();
    double total = 0;
    // Starts at 1 to match the chase columns: three rows add up times[1] to times[3]. The second
    // condition keeps the index inside the array.
    for (int k = 1; k <= n && k < kChaseColumns; ++k)
        total += chase_.times[static_cast<std::size_t>(k)];
    char text[64];
    std::snprintf(text, sizeof text, "Scenes: %d", n);
    scenesLabel_->setText(QString::fromLatin1(text));
    std::snprintf(text, sizeof text, "Total time: %.3f", total);
    totalLabel_->setText(QString::fromLatin1(text));
}

void SceneWindow::rebuildList(const char* prefix) {
    list_->clear();
    // The count comes from the chase, which may just have been read from a file, and is held to
    // what a chase may have.
    const int n = std::min(chase_.sceneCount(), kChaseMaxScenes);
    // The prefix becomes part of a printf format, so it must not hold a percent sign. "scene"
    // gives "scene%d, %4.3f", and a first entry of 2.5 seconds reads "scene1, 2.500".
    const std::string format = std::string(prefix) + "%d, %4.3f";
    for (int k = 1; k <= n; ++k)
        list_->addItem(Format(format.c_str(), k, chase_.times[static_cast<std::size_t>(k)]));
    refreshTotals();
}

void SceneWindow::onAddScene() {
    if (list_->count() >= kChaseMaxScenes) {
        userMessages().inform("Maximum scenes in chase are 20.", "Chase Limit");
        return;
    }
    const float time = readFadeTime();
    // The row count is the number of scenes so far, so the chase has to be changed before the new
    // row is added.
    AddChaseScene(chase_, list_->count(), scene_, time);
    list_->addItem(Format("%s, %3.3f", sceneName_->text().toStdString(), time));
    refreshTotals();
}

void SceneWindow::onUpdate() {
    const int k = selectedEntry();
    if (k < 0)
        return;
    const float time = readFadeTime();
    UpdateChaseScene(chase_, k, scene_, time);
    list_->item(k)->setText(Format("%s, %3.3f", sceneName_->text().toStdString(), time));
    refreshTotals();
}

void SceneWindow::onSetTimes() {
    const MessageAnswer answer =
        userMessages().show("Do you like change times for all scenes? (No = only selected)",
                            "Set Times", MessageIcon::Question, MessageButtons::YesNoCancel);
    // Cancel leaves the times as they are.
    if (answer != MessageAnswer::Yes && answer != MessageAnswer::No)
        return;
    const float time = readFadeTime();
    auto setTime = [&](int k) {
        chase_.times[static_cast<std::size_t>(k + 1)] = time;
        const std::string text = list_->item(k)->text().toStdString();
        // Keeps the name before the comma and renews the time: "Scene1, 2.000" becomes "Scene1,
        // 5.000" for 5 seconds.
        list_->item(k)->setText(Format("%s, %3.3f", text.substr(0, text.find(',')), time));
    };
    if (answer == MessageAnswer::Yes) {
        for (int k = 0; k < list_->count(); ++k)
            setTime(k);
    } else if (const int k = selectedEntry(); k >= 0) {
        setTime(k);
    }
    refreshTotals();
}

void SceneWindow::onSceneOn() {
    const int k = selectedEntry();
    if (k < 0)
        return;
    // The recalled values go into scene_, which the faders show only outside fixture mode.
    leaveFixtureMode();
    for (int c = 0; c < kDmxChannels; ++c)
        scene_[static_cast<std::size_t>(c)] = chase_.at(c, k + 1);
    char text[64];
    // The scene's time goes into the field too, so pressing Update after an edit stores the scene
    // with the time it had, to three decimals.
    std::snprintf(text, sizeof text, "%4.3f", chase_.times[static_cast<std::size_t>(k + 1)]);
    fadeTime_->setText(QString::fromLatin1(text));
    refreshFaders();
}

void SceneWindow::onRemoveOne() {
    const int k = selectedEntry();
    if (k < 0)
        return;
    // takeItem() hands the item over to the caller, who has to delete it. The row and the chase
    // entry go together, or later rows would point at the wrong scenes.
    delete list_->takeItem(k);
    RemoveChaseScene(chase_, k);
    refreshTotals();
}

void SceneWindow::onRemoveAll() {
    list_->clear();
    chase_.makeEmpty();
    refreshTotals();
}

void SceneWindow::onSaveChase() {
    const QString name = chaseName_->text();
    if (!SaveChase(workPath(name, ".ch"), chase_, axis_)) {
        chaseName_->setText(QStringLiteral("#error"));
        return;
    }
    notifySaved(SavedFileKind::Chase, name.toStdString() + ".ch");
}

void SceneWindow::onLoadChase() {
    if (!LoadChase(workPath(chaseName_->text(), ".ch"), chase_, axis_)) {
        userMessages().inform("Chase don't exist.", "Chase loading...");
    }
    // A read that failed inside the file keeps what it read: the list shows that.
    rebuildList("scene");
}

void SceneWindow::onOpenChaseFile() {
    const std::optional<std::string> path = dialogs_->openChase(this);
    if (!path)
        return;
    // The axis sets are not handed over here, unlike in onLoadChase(). The file is read straight
    // into chase_, so the list is rebuilt after a failure too, while the name changes only on
    // success.
    if (!LoadChase(*path, chase_)) {
        userMessages().inform("Chase don't exist.", "Chase loading...");
    } else {
        chaseName_->setText(BaseName(*path));
    }
    rebuildList("scena");
}

void SceneWindow::onInsertChaseFile() {
    const std::optional<std::string> path = dialogs_->openChase(this);
    if (!path)
        return;
    // Read into a chase of its own, so a file that fails leaves the working chase untouched.
    auto loaded = std::make_unique<ChaseData>();
    loaded->makeEmpty();
    if (!LoadChase(*path, *loaded)) {
        userMessages().inform("Chase don't exist.", "Chase loading...");
        return;
    }
    const int firstUsed = FirstUsedChannel(*loaded);
    int first = firstUsed;
    int drift = driftOrigin_;
    int flags = 0;
    if (!dialogs_->askDrift(this, true, first, drift, flags))
        return;
    driftOrigin_ = drift;
    const int shift = InsertShift(drift, first, firstUsed);
    const bool invert = (flags & SceneDriftDialog::kInvertScene) != 0;
    const std::vector<InsertedEntry> added =
        (flags & SceneDriftDialog::kAppendChase)
            ? AppendShiftedChase(chase_, list_->count(), *loaded, shift, invert)
            : OverlayShiftedChase(chase_, list_->count(), *loaded, shift, invert);
    // Each returned entry gets a row named after its column in the chase, which keeps the list in
    // step with it.
    for (const InsertedEntry& entry : added)
        list_->addItem(Format("scenaN%d, %4.3f", entry.column, entry.time));
    refreshTotals();
}

// --- Requests of other windows -----------------------------------------------------------------

void SceneWindow::onEditRequest(int kind, const SceneData& scene, const ChaseData& chase,
                                const std::string& fileName) {
    leaveFixtureMode();
    const QString name = BaseName(fileName);
    // Kind 1 carries a scene and kind 2 a chase; the other argument is then ignored. Any other
    // kind does no more than leave fixture mode.
    if (kind == 1) {
        sceneName_->setText(name);
        scene_ = scene;
        moveToFirstUsedBlock();
    } else if (kind == 2) {
        chaseName_->setText(name);
        chase_ = chase;
        rebuildList("scene");
    }
}

void SceneWindow::onTrackWritten() {
    // The generator was given chase_ to work on, so the rows are rebuilt from it, as "track1" and
    // so on.
    rebuildList("track");
}

void SceneWindow::onRefreshRequest(int what) {
    // With 1 the 16 faders in view overwrite their channels, and the other blocks keep their data.
    // Any other value goes the opposite way only and shows the data on the faders.
    if (what == 1) {
        // Re-read the faders into the data they show.
        DmxUniverse& data = fixtureMode_ ? fixtureValues_ : scene_;
        for (int i = 0; i < kFaders; ++i) {
            data[static_cast<std::size_t>(16 * block_ + i)] =
                static_cast<std::uint8_t>(255 - faderPosition(i));
        }
    }
    refreshFaders();
}

}  // namespace tarvolin
