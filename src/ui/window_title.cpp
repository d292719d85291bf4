#include "ui/window_title.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

namespace tarvolin {

int TitleBarWidth(const QWidget& window) {
    // Window managers draw titles in about the application font, often bold; the bar also holds
    // an icon and up to three buttons of about two text lines each.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(window.windowTitle()) + 8 * metrics.height();
}

void KeepTitleVisible(QWidget& window) {
    const int width = TitleBarWidth(window);
    window.setMinimumWidth(std::max(window.minimumSizeHint().width(), width));
    const QSize wanted = window.sizeHint();
    window.resize(std::max(wanted.width(), width), wanted.height());
}

}  // namespace tarvolin
