// Small helpers the main window's source files share; nothing outside the main window uses them.
#pragma once

#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dmx/lpt_output.h"
#include "dmx/usb_dmx_interface.h"
#include "platform/null_devices.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin::main_window {

constexpr int kWatchdogMs = 8000;
constexpr int kQueuedMessagesDelayMs = 100;
// The sound input is looked at this often; a lost one is reopened at most once a second.
constexpr int kSoundWatchMs = 250;

inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Dialog units of the window's layout onto pixels.
inline QRect du(int x, int y, int w, int h) {
    auto sx = [](int v) { return static_cast<int>(v * 1.75); };
    auto sy = [](int v) { return static_cast<int>(v * 1.75); };
    return QRect(sx(x), sy(y), sx(w), sy(h));
}

inline std::string kindName(int kind) {
    return kind >= 0 && kind < kSymptomKinds
               ? kSymptomCatalogue[static_cast<std::size_t>(kind)].name
               : "";
}

inline std::string rowCaption(int number, int kind) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d. %s", number, kindName(kind).c_str());
    return buffer;
}

using tarvolin::NoFtdiDriver;
using tarvolin::NoParallelPorts;

inline std::string withoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

}  // namespace tarvolin::main_window
