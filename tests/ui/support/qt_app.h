// The one QApplication of a window test program, created on first use.
#pragma once

#include <Qt>

class QApplication;
class QWidget;

namespace tarvolin::testing {

QApplication& qtApp();

// A press and release of `button` in the middle of `widget`, delivered synchronously.
void click(QWidget* widget, Qt::MouseButton button);

}  // namespace tarvolin::testing
