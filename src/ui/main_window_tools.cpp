// The small tools of the main window: the Tool Tips Editor, "Find DMX Channel", "About" and the
// help pages.
#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "persistence/settings_file.h"
#include "persistence/web_addresses.h"
#include "platform/program_assets.h"
#include "platform/user_messages.h"
#include "scenes/windows/dip_switch_dialog.h"
#include "symptoms/find_dmx_channel.h"
#include "ui/about_dialog.h"
#include "ui/dmx_output_window.h"
#include "ui/find_dmx_channel_dialog.h"
#include "ui/main_window.h"
#include "ui/shell_open.h"
#include "ui/tool_tips_editor.h"
#include "ui/window_layouts.h"

namespace tarvolin {

namespace {

// Builds the tool items of the Config, Windows and Help menus and answers them. The dialogs for
// channel finding, DIP switches and About are made for one use and run modally, while the Tool
// Tips Editor is made on demand and kept. Whatever needs the symptom table copies its result out
// under the lock and shows it after the lock is gone. The web addresses are read from the settings
// file at each use.
constexpr const char* kHelpPage = "aplikace.htm";
constexpr int kToolTipEditorCommand = 32847;
constexpr int kFindDmxChannelCommand = 32854;
constexpr int kDipSwitchCommand = 32849;
constexpr int kAboutCommand = 32779;
constexpr int kHelpCommand = 32780;
constexpr int kOnlineHelpCommand = 32844;

}  // namespace

// Each item carries its command id as data, while the click itself is connected straight to the
// handler.
void MainWindow::buildToolMenus() {
    configMenu_->addSeparator();
    QAction* finder = configMenu_->addAction(QStringLiteral("&Find DMX Channel"));
    finder->setData(kFindDmxChannelCommand);
    connect(finder, &QAction::triggered, this, &MainWindow::onFindDmxChannel);
    QAction* dip = configMenu_->addAction(QStringLiteral("Di&p Switch"));
    dip->setData(kDipSwitchCommand);
    connect(dip, &QAction::triggered, this, &MainWindow::onDipSwitch);
    QAction* editor = windowsMenu_->addAction(QStringLiteral("&Tool Tip Editor"));
    editor->setData(kToolTipEditorCommand);
    connect(editor, &QAction::triggered, this, &MainWindow::onToolTipEditor);

    QAction* help = helpMenu_->addAction(QStringLiteral("&Help"));
    // F1 asks for help from every window of the program.
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::ApplicationShortcut);
    help->setData(kHelpCommand);
    connect(help, &QAction::triggered, this, &MainWindow::onHelp);
    // The window gets the action as well as the menu, so F1 is not tied to the menu alone.
    addAction(help);
    QAction* online = helpMenu_->addAction(QStringLiteral("&Online Help"));
    online->setData(kOnlineHelpCommand);
    connect(online, &QAction::triggered, this, &MainWindow::onOnlineHelp);
    helpMenu_->addSeparator();
    QAction* about = helpMenu_->addAction(QStringLiteral("&About"));
    about->setData(kAboutCommand);
    connect(about, &QAction::triggered, this, &MainWindow::onAbout);
}

// Creating is separate from showing, so the editor can exist without being on screen. Repeated
// calls do nothing, which also keeps the signal from being connected twice.
void MainWindow::createToolTipsEditor() {
    if (!toolTipsEditor_) {
        toolTipsEditor_ = new ToolTipsEditor(records_.toolTips, this);
        // The output window's bars name their channels with the same texts.
        connect(toolTipsEditor_, &ToolTipsEditor::toolTipsChanged, this, [this] {
            // Checked when the signal arrives, not when it is connected, because the output window
            // may be opened later than the editor or not at all.
            if (outputWindow_) {
                outputWindow_->refreshOutputTips();
            }
        });
    }
}

void MainWindow::onToolTipEditor() {
    createToolTipsEditor();
    // Beside the windows on the screen at its first showing, not centred over this one.
    PlaceFirstTime(*toolTipsEditor_, this);
    toolTipsEditor_->onToolTipEditor();
}

// Without an editor there is no edit in progress to store.
void MainWindow::storeToolTipEdit() {
    if (toolTipsEditor_) {
        toolTipsEditor_->storeEdit();
    }
}

// The version is kept even when no editor exists, because the About dialog shows it. An existing
// editor reloads so that it does not go on showing the previous texts.
void MainWindow::toolTipsReplaced(const ProjectReadInfo& info) {
    projectFormatVersion_ = info.version;
    if (toolTipsEditor_) {
        toolTipsEditor_->reload();
    }
}

void MainWindow::onFindDmxChannel() {
    FindDmxChannelDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    findDmxChannelCommand(dialog.channel());
}

void MainWindow::onDipSwitch() {
    DipSwitchDialog dialog(QString::fromStdString(webAddresses().homepage), this);
    dialog.exec();
}

// The search runs under the table lock, but the selection and the message come after it: the box
// waits for the user, and the cycle needs the table meanwhile. No finding at all ends silently. A
// finding without rows still shows its text and leaves the selection as it was.
void MainWindow::findDmxChannelCommand(int channel) {
    std::optional<DmxChannelFinding> finding;
    {
        auto guard = table_.lock();
        finding = FindDmxChannel(*guard, channel);
    }
    if (!finding) {
        return;
    }
    if (!finding->rows.empty()) {
        selectRows(finding->rows);
    }
    userMessages().show(finding->text, "DMX Channel Finding", MessageIcon::Information,
                        MessageButtons::Ok);
}

// Loads the file afresh on every call, so an address changed on disk counts from the next use
// without a restart.
WebAddresses MainWindow::webAddresses() const {
    SettingsFile settings;
    settings.load(SettingsFile::PathIn(options_.programDirectory));
    return ReadWebAddresses(settings);
}

void MainWindow::onAbout() {
    int symptoms = 0;
    {
        // Only the count is taken under the lock, which ends before the dialog starts to wait for
        // the user.
        auto guard = table_.lock();
        symptoms = guard->count();
    }
    AboutDialog dialog(QString::fromStdString(webAddresses().homepage), projectFormatVersion_,
                       symptoms, this);
    dialog.exec();
}

namespace {
// A desktop without a program for the page would otherwise leave F1 without any visible answer.
void openOrSaySo(const std::string& target, const std::string& what, const char* title) {
    // Success shows nothing. On failure the target is part of the message, so the user can still
    // open it by hand.
    if (!ShellOpen(target)) {
        userMessages().show(what + " " + target +
                                " could not be opened: no program to show it was found (xdg-open).",
                            title, MessageIcon::Warning, MessageButtons::Ok);
    }
}
}  // namespace

void MainWindow::onHelp() {
    // A missing page is left to the desktop to report, as for any document it cannot open.
    std::string page = findProgramAsset(kHelpPage);
    // An empty result means the page was not found. The path in the program directory is then used
    // anyway, so the attempt and any warning name a concrete file.
    if (page.empty()) {
        page = options_.programDirectory + "/" + kHelpPage;
    }
    openOrSaySo(page, "The help page", "Help");
}

void MainWindow::onOnlineHelp() {
    openOrSaySo(webAddresses().onlineHelp, "The online help", "Online Help");
}

}  // namespace tarvolin
