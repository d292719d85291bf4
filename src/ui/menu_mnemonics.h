// Mnemonics for menu items whose texts are not the program's own (device names, the modes the
// DMX model lists): Alt and the menu's letter, then the item's letter, reach every item.
#pragma once

#include <QString>

class QMenu;

namespace tarvolin {

// `text` shown as it is: an ampersand of its own ("Lights & Sound") doubled, so it is no mnemonic.
QString LiteralMenuText(const QString& text);

// Gives each item of `menu` that has no mnemonic one no other item of the menu has: the first
// letter of a word only this item has (the serial that tells two devices apart, the digit of a
// mode), else of any of its words, else any of its letters or digits. Items that have one keep it.
void AddMissingMnemonics(QMenu& menu);

}  // namespace tarvolin
