#include "ui/support/qt_app.h"

#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>

namespace tarvolin::testing {

namespace {
// The offscreen screen the window tests run on: 1600 × 900, the smallest desktop the windows'
// layouts are made for (the offscreen platform's own default is 800 × 600).
std::string offscreenPlatform() {
    const std::string config = std::filesystem::temp_directory_path() /
                               ("tarvolin-ui-screen-" + std::to_string(getpid()) + ".json");
    std::ofstream(config) << R"({"windowFrameMargins": true, "screens": [{"name": "desktop",)"
                             R"( "x": 0, "y": 0, "width": 1600, "height": 900,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return "offscreen:configfile=" + config;
}
}  // namespace

QApplication& qtApp() {
    static std::string platform = offscreenPlatform();
    static int argc = 3;
    static char name[] = "tarvolin-ui-test";
    static char option[] = "-platform";
    static char* argv[] = {name, option, platform.data(), nullptr};
    // Never destroyed: a QApplication torn down among other static objects at exit crashes the
    // test program after its tests passed.
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        std::filesystem::remove(platform.substr(platform.find('=') + 1));
        return created;
    }();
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
