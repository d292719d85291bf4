// Error lines look the same in every window: one red, set through the palette so a label's other
// roles (links, disabled text) still follow the user's theme.
#pragma once

#include <QColor>

class QLabel;

namespace tarvolin {

// The red of error texts.
QColor ErrorTextColour();

// Shows the label's text in the error red.
void ShowAsError(QLabel& label);

}  // namespace tarvolin
