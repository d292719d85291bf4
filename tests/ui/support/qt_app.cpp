#include "ui/support/qt_app.h"

#include <QApplication>

namespace tarvolin::testing {

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "tarvolin-ui-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among other static objects at exit crashes the
    // test program after its tests passed.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace tarvolin::testing

#include <QMouseEvent>
#include <QWidget>

namespace tarvolin::testing {

void click(QWidget* widget, Qt::MouseButton button) {
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

}  // namespace tarvolin::testing
