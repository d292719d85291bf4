/*
 * Fills an editable combo box with the numbers from 1 to kDmxChannels in order, so a row index is
 * the number minus one. Reading goes through the text, which covers picked and typed entries
 * alike.
 */
#include "scenes/windows/address_list.h"

#include <QLineEdit>

#include "dmx/c_number.h"
#include "scenes/scene_data.h"

namespace tarvolin {

AddressList::AddressList(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // A typed number is read, not added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
    for (int n = 1; n <= kDmxChannels; ++n)
        addItem(QString::number(n));
}

std::int64_t AddressList::number() const {
    return ParseCNumber(currentText().trimmed().toStdString());
}

void AddressList::selectNumber(int n) {
    if (n >= 1 && n <= kDmxChannels) {
        setCurrentIndex(n - 1);
    } else {
        setCurrentIndex(-1);
        setEditText(QString());
    }
}

}  // namespace tarvolin
