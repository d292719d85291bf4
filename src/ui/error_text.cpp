/*
 * Gives a label the shared error red by changing one colour in a copy of its palette.
 */
#include "ui/error_text.h"

#include <QLabel>
#include <QPalette>

namespace tarvolin {

QColor ErrorTextColour() {
    return QColor(0xb0, 0x00, 0x20);
}

void ShowAsError(QLabel& label) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, ErrorTextColour());
    label.setPalette(palette);
}

}  // namespace tarvolin
