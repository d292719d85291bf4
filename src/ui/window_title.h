// Window titles shown whole: a dialog sized only by its controls can be narrower than its title,
// which the window manager then cuts ("Find Used... X Channel").
#pragma once

class QWidget;

namespace tarvolin {

// Width a title bar needs for the window's title in the title font, with room for the window
// manager's icon and buttons.
int TitleBarWidth(const QWidget& window);

// Makes the window at least TitleBarWidth wide. Call once its title and layout are set.
void KeepTitleVisible(QWidget& window);

}  // namespace tarvolin
