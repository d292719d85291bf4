// Mnemonics for texts that are not the program's own captions (device names, the modes the DMX
// model lists, a symptom kind's setting names): Alt and a letter reach them as it reaches the
// rest.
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

// `text` with a mnemonic on the first letter of a word (else any letter) that `taken` does not
// hold yet, which is added to it: for a caption whose words change (a symptom kind's setting).
QString WithMnemonic(const QString& text, QString& taken);

}  // namespace tarvolin
