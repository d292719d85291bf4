/*
 * Builds the DMX sub-menus of the configuration menu and keeps their actions in step with two
 * models, the interface menus and the parallel port. The constructor adds empty menus; showMenus
 * fills them and records each action with its command id in actions_. A click goes through
 * command(), which lets a model act and then takes checks and greying back from the models with
 * syncChecks.
 */
#include "ui/dmx_menus.h"

#include <QAction>
#include <QMenu>

#include "dmx/lpt_output.h"
#include "ui/menu_mnemonics.h"

namespace tarvolin {

namespace {

// The "Set …" items open windows; they are never checked.
bool isWindowItem(int command) {
    return command == InterfaceMenus::kOut1Channels || command == InterfaceMenus::kOut2Channels ||
           command == InterfaceMenus::kInChannels;
}

}  // namespace

DmxMenus::DmxMenus(QMenu& configuration, QObject* parent)
    : QObject(parent),
      out1_(configuration.addMenu(QStringLiteral("Interface OUT &1"))),
      out2_(configuration.addMenu(QStringLiteral("Interface OUT &2"))),
      in_(configuration.addMenu(QStringLiteral("Interface &IN"))),
      output_(configuration.addMenu(QStringLiteral("&DMX512 Output"))),
      lpt_(configuration.addMenu(QStringLiteral("&LPT Port OUT"))) {}

void DmxMenus::fill(QMenu* menu, const std::vector<DmxMenuItem>& items, bool ownTexts) {
    for (const DmxMenuItem& item : items) {
        const QString text = QString::fromStdString(item.text);
        // This class's own texts contain & as a mnemonic mark, so they skip LiteralMenuText.
        QAction* a = menu->addAction(ownTexts ? text : LiteralMenuText(text));
        a->setCheckable(!isWindowItem(item.command));
        const int id = item.command;
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
        actions_.emplace_back(id, a);
    }
    // Runs after the loop, when the whole menu is filled.
    AddMissingMnemonics(*menu);
}

void DmxMenus::showMenus(InterfaceMenus& model, LptOutput& lpt) {
    model_ = &model;
    lptOutput_ = &lpt;
    for (QMenu* menu : {out1_, out2_, in_, output_, lpt_}) {
        menu->clear();
    }
    // QMenu::clear deletes the actions it owns, so the recorded pointers must go too before the
    // menus are filled again.
    actions_.clear();
    fill(out1_, model.out1Menu());
    fill(out2_, model.out2Menu());
    fill(in_, model.inMenu());
    fill(output_, model.outputMenu());
    fill(lpt_, {{kLptMenuNone, "&none"}, {kLptMenu378, "0x&378"}, {kLptMenu278, "0x&278"}}, true);
    syncChecks();
}

void DmxMenus::syncChecks() {
    for (const auto& [id, a] : actions_) {
        if (id == kLptMenuNone || id == kLptMenu378 || id == kLptMenu278) {
            // Port items take their check from the port alone; the model is not asked about them.
            a->setChecked(lptOutput_ && lptOutput_->checkedItem() == id);
            continue;
        }
        const DmxMenuItem* item = model_ ? model_->item(id) : nullptr;
        if (!item) {
            continue;
        }
        a->setChecked(item->checked);
        a->setEnabled(item->enabled);
    }
}

QAction* DmxMenus::action(int command) const {
    for (const auto& [id, a] : actions_) {
        if (id == command) {
            return a;
        }
    }
    return nullptr;
}

void DmxMenus::command(int id) {
    if (isWindowItem(id)) {
        if (onOtherCommand) {
            onOtherCommand(id);
        }
        return;
    }
    // The port is asked first, and the model gets only commands the port did not take.
    const bool portCommand = lptOutput_ && lptOutput_->Command(id);
    if (!portCommand && model_) {
        model_->Command(id);
    }
    // A checkable action toggles itself when triggered; the model decides what stays checked.
    syncChecks();
    if (onCommandDone) {
        onCommandDone(id);
    }
}

}  // namespace tarvolin
