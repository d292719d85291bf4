/*
 * Shows the DJ button bank as a grid of buttons and lets the operator set up, load, save and clear
 * them. The bank holds the state: methods copy what they need out through its with function and
 * touch files and widgets only afterwards. A click on a filled button is passed on as
 * toggleRequested, and refresh then repaints from the bank. refresh starts the blink timer when a
 * button is on, and the timer stops itself at a tick that finds none on. The menu's open and clear
 * commands first go through askToSaveFirst.
 */
#include "scenes/windows/dj_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "persistence/safe_file_writer.h"
#include "platform/user_messages.h"
#include "scenes/dj_button_settings.h"
#include "scenes/dj_file.h"
#include "ui/menu_mnemonics.h"

namespace tarvolin {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Yields the bytes in the encoding the platform's file calls expect, which need not be the UTF-8
// that q reads.
std::string fileNameOf(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// 24 buttons make 6 rows; the grid, the Settings menu and the clamp in setRows all count in fours.
constexpr int kRowsOfFour = kDjButtons / 4;

}  // namespace

// --- One button ---------------------------------------------------------------------------------

DjButtonWidget::DjButtonWidget(int index, QWidget* parent) : QPushButton(parent), index_(index) {
    // Checkable only so that it can look pressed: the mouse handlers do not call the base class,
    // so a click does not toggle it and showState sets the look from the bank.
    setCheckable(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::NoFocus);  // Space belongs to the window's step
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(fontMetrics().height() * 2);
}

// Takes the base size from the parent's font, because the button's own font was changed by the
// call before; scaling that one again would shrink the text at every other tick. With a base of 14
// points a lit button alternates between 14 and 13, and a dark one stays at 14.
void DjButtonWidget::showState(bool on, bool blink) {
    setChecked(on);
    QFont f = font();
    f.setBold(on);
    const qreal base = parentWidget() ? parentWidget()->font().pointSizeF() : f.pointSizeF();
    // The lit button pulses between two sizes of its bold face.
    f.setPointSizeF(on && blink ? base * 13.0 / 14.0 : base);
    setFont(f);
}

void DjButtonWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit leftClicked(index_);
    } else if (event->button() == Qt::RightButton) {
        emit rightClicked(index_);
    }
    // Accepted for the other mouse buttons too, so no press travels on to the window.
    event->accept();
}

void DjButtonWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click is a click of its own.
    if (event->button() == Qt::LeftButton)
        emit leftClicked(index_);
    event->accept();
}

// --- Settings of one button ---------------------------------------------------------------------

DjButtonSettingsDialog::DjButtonSettingsDialog(DjButtonBank& bank, int index, std::string directory,
                                               QWidget* parent)
    : QDialog(parent), bank_(bank), index_(index), directory_(std::move(directory)) {
    setWindowTitle(QStringLiteral("DJ Control Setting (%1)").arg(index));
    // A copy of the button fills the fields, so edits stay in the dialog until accept writes them
    // back.
    const DjButton button = bank_.with([index](std::array<DjButton, kDjButtons>& b, int&) {
        return b[static_cast<std::size_t>(index)];
    });

    label_ = new QLineEdit(q(button.label), this);
    files_ = new QComboBox(this);
    files_->addItem(QString());  // nothing chosen
    int selected = 0;
    // The first listed name that starts with the stored file name is selected. The item just added
    // is the last one, so its index is count() - 1: the first file makes the count 2 and has index
    // 1. Without a match the empty entry at 0 stays selected.
    for (const std::string& name : DjSelectableFiles(directory_)) {
        files_->addItem(q(name));
        if (selected == 0 && !button.fileName.empty() && name.rfind(button.fileName, 0) == 0)
            selected = files_->count() - 1;
    }
    files_->setCurrentIndex(selected);
    solo_ = new QCheckBox(QStringLiteral("Solo"), this);
    solo_->setChecked(button.solo != 0);
    noSwitch_ = new QCheckBox(QStringLiteral("No Switch"), this);
    noSwitch_->setEnabled(false);

    auto* program = new QGroupBox(QStringLiteral("Program Select"), this);
    auto* programLayout = new QVBoxLayout(program);
    programLayout->addWidget(new QLabel(QStringLiteral("Select Scene, Chase or Project:"), this));
    programLayout->addWidget(files_);
    auto* checks = new QHBoxLayout;
    checks->addWidget(solo_);
    checks->addWidget(noSwitch_);
    checks->addStretch();
    programLayout->addLayout(checks);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The reset role triggers neither accepted nor rejected, so the dialog stays open after Clear.
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, &DjButtonSettingsDialog::clearButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &DjButtonSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Button text"), label_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(program);
    all->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 45);
}

void DjButtonSettingsDialog::clearButton() {
    // At once, whatever the dialog ends with.
    bank_.with([this](std::array<DjButton, kDjButtons>& b, int&) {
        b[static_cast<std::size_t>(index_)].clear();
    });
    // The fields follow the cleared button; otherwise OK would write the old label, file and Solo
    // back over it.
    files_->setCurrentIndex(0);
    solo_->setChecked(false);
    label_->setText(QString::fromLatin1(kDjDefaultLabel));
}

// Works in three steps: copy the button out, apply the choice to the copy, then put the copy back
// in one go. Reading files happens between the two calls of with, not inside one.
void DjButtonSettingsDialog::accept() {
    DjButtonChoice choice;
    choice.label = label_->text().toStdString();
    choice.fileName = files_->currentText().toStdString();
    choice.solo = solo_->isChecked();
    // The files are read into a copy, so the cycle never sees a half-read button.
    DjButton button = bank_.with([this](std::array<DjButton, kDjButtons>& b, int&) {
        return b[static_cast<std::size_t>(index_)];
    });
    const DjLoadProblem problem = ApplyDjButtonChoice(button, choice, directory_);
    bank_.with([&](std::array<DjButton, kDjButtons>& b, int&) {
        DjButton& target = b[static_cast<std::size_t>(index_)];
        // What the cycle changed meanwhile stays the cycle's.
        button.active = target.active;
        // These are taken from the bank at the moment of writing, not from the earlier copy: if
        // the level went from 200 to 180 while the files were read, 180 stays.
        button.restart = target.restart;
        button.level = target.level;
        button.step = target.step;
        target = button;
    });
    // Reported after the button has been stored; the dialog closes whether or not there was a
    // problem.
    if (problem == DjLoadProblem::SceneMissing)
        userMessages().inform("Scene don't exist.", "Scene loading");
    else if (problem == DjLoadProblem::ChaseMissing)
        userMessages().inform("Chase don't exist.", "Chase loading");
    QDialog::accept();
}

// --- The window ---------------------------------------------------------------------------------

DjWindow::DjWindow(DjButtonBank& bank, std::string& djFilePath, std::string settingsPath,
                   std::string directory, QWidget* parent)
    : PlacedDialog(std::move(settingsPath), "WindowPos_DJControl", parent),
      bank_(bank),
      djFilePath_(djFilePath),
      directory_(std::move(directory)) {
    setWindowTitle(QStringLiteral("DJ Buttons"));
    menuBar_ = new QMenuBar(this);
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    connect(file->addAction(QStringLiteral("&Save to Extra File")), &QAction::triggered, this,
            [this] { saveToFile(); });
    connect(file->addAction(QStringLiteral("&Open from File")), &QAction::triggered, this,
            &DjWindow::openFromFile);
    connect(file->addAction(QStringLiteral("C&lear")), &QAction::triggered, this,
            &DjWindow::clearAll);
    connect(file->addAction(QStringLiteral("&Close")), &QAction::triggered, this, &QDialog::reject);
    QMenu* settings = menuBar_->addMenu(QStringLiteral("&Settings"));
    for (int rows = 1; rows <= kRowsOfFour; ++rows) {
        connect(settings->addAction(QStringLiteral("%1 Buttons").arg(rows * 4)),
                &QAction::triggered, this, [this, rows] { setRows(rows); });
    }
    AddMissingMnemonics(*settings);

    grid_ = new QGridLayout;
    for (int i = 0; i < kDjButtons; ++i) {
        auto* b = new DjButtonWidget(i, this);
        connect(b, &DjButtonWidget::leftClicked, this, &DjWindow::onButtonClicked);
        connect(b, &DjButtonWidget::rightClicked, this, &DjWindow::openSettings);
        // Filled row by row: button 6 lands in row 1, column 2, both counted from 0.
        grid_->addWidget(b, i / 4, i % 4);
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    auto* all = new QVBoxLayout(this);
    all->setMenuBar(menuBar_);
    all->addLayout(grid_, 1);

    // Building the window writes to the bank: every button starts at full level, whatever level it
    // held before.
    bank_.with([](std::array<DjButton, kDjButtons>& b, int&) {
        for (DjButton& button : b)
            button.level = 255;
    });
    // Measured while all six rows still count in the layout. setRows hides buttons, which shrinks
    // the size hint, so it has to come after this line.
    templateHeight_ = sizeHint().height();
    // Each of the four columns gets room for about 18 average characters: at 7 pixels a character
    // that is 126 a column and 504 for the window, unless the layout asks for more.
    const int side = fontMetrics().averageCharWidth() * 18;
    resize(std::max(sizeHint().width(), 4 * side), templateHeight_);
    // The phase flips every half second, so a full pulse takes one second. The timer is not
    // started here but by refresh, once a button is on.
    blink_.setInterval(500);
    connect(&blink_, &QTimer::timeout, this, &DjWindow::blinkTick);
    setRows(2);
    refresh();
}

// Hides widgets only; buttons in hidden rows keep their contents in the bank and are still saved,
// loaded and cleared. With 2 rows, buttons 0 to 7 show, since 7 / 4 is 1 and 8 / 4 is 2.
void DjWindow::setRows(int rows) {
    rows_ = std::clamp(rows, 1, kRowsOfFour);
    for (int i = 0; i < kDjButtons; ++i)
        buttons_[static_cast<std::size_t>(i)]->setVisible(i / 4 < rows_);
    resize(width(), DjWindowHeight(templateHeight_, rows_));
}

void DjWindow::refresh() {
    // Labels, states and title are read in a single call, so they belong to the same moment of the
    // bank.
    const auto [states, title] = bank_.with([](std::array<DjButton, kDjButtons>& b, int& current) {
        std::array<std::pair<std::string, bool>, kDjButtons> s;
        for (int i = 0; i < kDjButtons; ++i)
            s[static_cast<std::size_t>(i)] = {b[i].label, b[i].active != 0};
        // A negative current index means that no button supplies the title, which is passed on as
        // a null pointer.
        const DjButton* shown = current >= 0 ? &b[static_cast<std::size_t>(current)] : nullptr;
        return std::make_pair(s, DjWindowTitle(shown));
    });
    bool anyOn = false;
    for (int i = 0; i < kDjButtons; ++i) {
        const auto& [label, on] = states[static_cast<std::size_t>(i)];
        buttons_[static_cast<std::size_t>(i)]->setText(q(label));
        buttons_[static_cast<std::size_t>(i)]->showState(on, false);
        anyOn = anyOn || on;
    }
    showTitle(title);
    // Starting a running timer would begin its interval anew, so frequent refreshes could hold the
    // pulse back.
    if (anyOn && !blink_.isActive())
        blink_.start();
}

void DjWindow::showTitle(const std::string& title) {
    setWindowTitle(q(title));
}

void DjWindow::blinkTick() {
    blinkPhase_ = !blinkPhase_;
    bool anyOn = false;
    // Only the on and off states are read here; changed labels and titles wait for the next
    // refresh.
    const auto active = bank_.with([](std::array<DjButton, kDjButtons>& b, int&) {
        std::array<bool, kDjButtons> a{};
        for (int i = 0; i < kDjButtons; ++i)
            a[static_cast<std::size_t>(i)] = b[i].active != 0;
        return a;
    });
    for (int i = 0; i < kDjButtons; ++i) {
        // A button switched off elsewhere (another one came on, the window closed) goes dark.
        buttons_[static_cast<std::size_t>(i)]->showState(active[static_cast<std::size_t>(i)],
                                                         blinkPhase_);
        anyOn = anyOn || active[static_cast<std::size_t>(i)];
    }
    // The timer ends itself here, so whoever switches a button on later must call refresh to get
    // the blinking back.
    if (!anyOn)
        blink_.stop();
}

// The button's content decides: an empty one opens its settings, one holding a set file replaces
// the whole grid, and any other asks to be switched. Content and file name are copied first,
// because loadSet overwrites the bank they come from.
void DjWindow::onButtonClicked(int index) {
    const auto [content, file] = bank_.with([index](std::array<DjButton, kDjButtons>& b, int&) {
        return std::make_pair(b[static_cast<std::size_t>(index)].content,
                              b[static_cast<std::size_t>(index)].fileName);
    });
    if (content == kDjNone) {
        openSettings(index);
        return;
    }
    if (content == kDjButtonsFile) {
        // The set replaces all 24 buttons, as "Open from File" would.
        if (!askToSaveFirst("Load project"))
            return;
        // A stored name is taken relative to the working directory, while an absolute one passes
        // through filePath unchanged. Without a directory the name is used as it stands.
        loadSet(directory_.empty() ? file : QDir(q(directory_)).filePath(q(file)).toStdString());
        return;
    }
    // The window does not change the state itself; refresh shows what the bank holds once the
    // signal has been delivered.
    emit toggleRequested(index);
    refresh();
}

void DjWindow::openSettings(int index) {
    DjButtonSettingsDialog dialog(bank_, index, directory_, this);
    dialog.exec();
    // Needed after Cancel as well, because Clear in the dialog changes the bank at once.
    refresh();
}

void DjWindow::keyPressEvent(QKeyEvent* event) {
    // Holding Space down steps once, since repeats go to the base class. The key reaches the
    // window because the buttons take no focus.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit stepRequested();
        return;
    }
    PlacedDialog::keyPressEvent(event);
}

// Accepting, rejecting and closing the dialog all end here, so closing the window switches every
// button off but keeps what the buttons hold.
void DjWindow::done(int result) {
    bank_.with([](std::array<DjButton, kDjButtons>& b, int&) {
        for (DjButton& button : b)
            button.active = 0;
    });
    refresh();
    // refresh starts the timer but does not stop it, so the stop has to follow it.
    blink_.stop();
    PlacedDialog::done(result);
}

std::optional<std::string> DjWindow::chooseFile(bool save) {
    QFileDialog dialog(this, QString(), directory_.empty() ? QDir::currentPath() : q(directory_),
                       QStringLiteral("DJ Buttons (*.dj);;All files (*.*)"));
    // Added when the typed name has no suffix: "party" becomes "party.dj".
    dialog.setDefaultSuffix(QStringLiteral("dj"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return fileNameOf(dialog.selectedFiles().front());
}

// Writes a copy of the set, so the bank is not held during the disk access. The recorded path
// stays as it is; loadSet is what changes it.
DjWindow::SaveResult DjWindow::saveToFile() {
    const std::optional<std::string> path = chooseFile(true);
    if (!path)
        return SaveResult::Cancelled;
    const DjButtonSet set = bank_.with([](std::array<DjButton, kDjButtons>& b, int&) { return b; });
    if (!SaveDjFile(*path, set)) {
        userMessages().inform("Save error.", "Save");
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

// True means the caller may go on and replace the buttons. The question comes up whether or not
// anything changed. After Yes, a cancelled file choice or a failed write counts as a no, so the
// unsaved buttons are kept.
bool DjWindow::askToSaveFirst(const char* title) {
    switch (userMessages().show("Do you like save changes?", title, MessageIcon::Question,
                                MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes:
            return saveToFile() == SaveResult::Saved;
        case MessageAnswer::No:
            return true;
        default:
            return false;
    }
}

void DjWindow::openFromFile() {
    if (!askToSaveFirst("Load project"))
        return;
    // The result is not needed here, as loadSet reports its own failures.
    if (const std::optional<std::string> path = chooseFile(false))
        loadSet(*path);
}

bool DjWindow::loadSet(const std::string& path) {
    // Read into a copy: a file that is no set leaves the buttons as they are.
    DjButtonSet set = bank_.with([](std::array<DjButton, kDjButtons>& b, int&) { return b; });
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        userMessages().inform("File don\u2018t exist.", "Load");
        return false;
    }
    if (!DecodeDjFile(bytes, set)) {
        userMessages().inform(path + " is not a DJ buttons file; the buttons stay as they are.",
                              "Load");
        return false;
    }
    // Whatever states the file carried, a loaded set starts with every button off.
    for (DjButton& button : set)
        button.active = 0;
    // All 24 buttons are replaced in one call, after reading and decoding have both succeeded;
    // each failure above returns before the bank or the recorded path is touched.
    bank_.with([&](std::array<DjButton, kDjButtons>& b, int&) { b = set; });
    djFilePath_ = path;
    refresh();
    return true;
}

void DjWindow::clearAll() {
    if (!askToSaveFirst("Save project"))
        return;
    bank_.with([](std::array<DjButton, kDjButtons>& b, int&) {
        for (DjButton& button : b)
            button.clear();
    });
    refresh();
}

}  // namespace tarvolin
