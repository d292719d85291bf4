// The "Configuration" menu's DMX sub-menus as Qt menus: "Interface OUT 1", "Interface OUT 2",
// "Interface IN", "DMX512 Output" and "LPT Port OUT". The items, their checks and greying come
// from the interface menu model and the parallel-port output; the Qt actions only mirror them.
// Window thread only.
#pragma once

#include <QObject>
#include <functional>
#include <utility>
#include <vector>

#include "dmx/interface_menus.h"

class QAction;
class QMenu;

namespace tarvolin {

class LptOutput;

class DmxMenus final : public QObject {
    Q_OBJECT
public:
    // Adds the (still empty) sub-menus to `configuration`.
    DmxMenus(QMenu& configuration, QObject* parent);

    // Start-up, after the model was built: one action per item of the model and of the LPT menu.
    void showMenus(InterfaceMenus& model, LptOutput& lpt);
    // The checks and greying of every action again from the model and the port.
    void syncChecks();

    // The action of a command id, or null.
    QAction* action(int command) const;
    QMenu* out1Menu() const { return out1_; }
    QMenu* out2Menu() const { return out2_; }
    QMenu* inMenu() const { return in_; }
    QMenu* outputMenu() const { return output_; }
    QMenu* lptMenu() const { return lpt_; }

    // The "Set …" items, whose windows belong to other parts of the program.
    std::function<void(int command)> onOtherCommand;
    // After a command was carried out (the window takes the new interface and port state).
    std::function<void(int command)> onCommandDone;

private:
    // The model's texts are shown as they are; `ownTexts` (this menu's own) carry mnemonics.
    void fill(QMenu* menu, const std::vector<DmxMenuItem>& items, bool ownTexts = false);
    void command(int id);

    QMenu* out1_;
    QMenu* out2_;
    QMenu* in_;
    QMenu* output_;
    QMenu* lpt_;
    std::vector<std::pair<int, QAction*>> actions_;
    InterfaceMenus* model_ = nullptr;
    LptOutput* lptOutput_ = nullptr;
};

}  // namespace tarvolin
