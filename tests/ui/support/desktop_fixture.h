// A main window on a manual clock in a private program folder, with scripted answers for its
// questions and dialogs, a recording restarter and scripted devices.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_analysis.h"
#include "platform/manual_clock.h"
#include "platform/user_messages.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"

namespace tarvolin {
class DesktopRuntime;
}

namespace tarvolin::testing {

struct ShownMessage {
    std::string text;
    std::string title;
    MessageButtons buttons;
};

// Records every message; questions take the next scripted answer (No, or Cancel for three
// buttons, when none is left).
class ScriptedUserMessages final : public UserMessages {
public:
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override;
    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;
    std::vector<std::string> texts() const;
};

class ScriptedDialogs final : public ProjectFileDialogs {
public:
    std::optional<std::string> openProject(QWidget*) override;
    std::optional<std::string> saveProjectAs(QWidget*) override;
    std::optional<std::string> nextOpen;
    std::optional<std::string> nextSave;
    int saveDialogs = 0;
};

class RecordingRestarter final : public SystemRestarter {
public:
    bool restart() override {
        ++restarts;
        return true;
    }
    int restarts = 0;
};

class ScriptedDevices final : public DesktopDevices {
public:
    int openInterfaces(const ConfigData&) override { return interfaces; }
    void switchDmxInputOff() override { events.push_back("dmx input off"); }
    void parallelPortOff() override { events.push_back("parallel port off"); }
    void closeInterfaces() override { events.push_back("close interfaces"); }
    void returnToMainInput() override { ++mainInputReturns; }
    AudioGainSettings* analysisSettings() override { return &gain; }
    int interfaces = 1;
    int mainInputReturns = 0;
    AudioGainSettings gain;
    std::vector<std::string> events;
};

// A caption as people read it: its mnemonic's ampersand left out ("Save Project &As..." reads
// "Save Project As...", "Rock && Roll" "Rock & Roll").
QString WithoutMnemonic(const QString& text);
inline QString ItemText(const QAction& item) {
    return WithoutMnemonic(item.text());
}

// The application's font at `scale` times its size while it lives.
class ScaledFont {
public:
    explicit ScaledFont(double scale) : before_(QApplication::font()) {
        QFont font = before_;
        font.setPointSizeF(before_.pointSizeF() * scale);
        QApplication::setFont(font);
    }
    ~ScaledFont() { QApplication::setFont(before_); }
    ScaledFont(const ScaledFont&) = delete;
    ScaledFont& operator=(const ScaledFont&) = delete;

private:
    const QFont before_;
};

// Whether the windows' frames lie inside the screen's available room and cover none of each other.
::testing::AssertionResult StandApart(const std::vector<const QWidget*>& windows);

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What makeWindow gives the window: the fixture's folder, clock, dialogs, restarter and
    // devices, no periodic timer. Tests add their own hooks and pass the result on.
    DesktopOptions fixtureOptions(const std::string& commandLine = "");
    // A main window over the fixture's folder, not yet initialised.
    MainWindow& makeWindow(const std::string& commandLine = "") {
        return makeWindow(fixtureOptions(commandLine));
    }
    MainWindow& makeWindow(DesktopOptions options);
    MainWindow& startWindow(const std::string& commandLine = "") {
        return startWindow(fixtureOptions(commandLine));
    }
    // The main window over a desktop runtime's devices, stages and shared detector state, with
    // the runtime posting to the window's bus, initialised.
    MainWindow& startWindowOver(DesktopRuntime& runtime) {
        return startWindowOver(runtime, fixtureOptions());
    }
    // The same with the test's own options (a keyboard, say).
    MainWindow& startWindowOver(DesktopRuntime& runtime, DesktopOptions options);
    MainWindow& startWindow(DesktopOptions options) {
        MainWindow& w = makeWindow(std::move(options));
        w.initialise();
        return w;
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }
    std::string readFile(const std::string& name) const;
    void writeFile(const std::string& name, const std::string& bytes) const;

    // The kind list's entry and a press of "+ Add" with `row` as the selection mark (-1: none).
    void add(int kind, int row = -1);
    std::vector<std::string> captions() const;

    std::string folder;
    ManualClock clock;
    ScriptedUserMessages messages;
    ScriptedDialogs dialogs;
    RecordingRestarter restarter;
    ScriptedDevices devices;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tarvolin::testing
