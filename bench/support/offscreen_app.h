// The one QApplication of a window benchmark, on the offscreen platform unless the caller chose
// another.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <string>

namespace tarvolin::bench {

inline QApplication& offscreenApp(const char* programName) {
    static std::string name = programName;
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication application(argc, argv);
    return application;
}

}  // namespace tarvolin::bench
