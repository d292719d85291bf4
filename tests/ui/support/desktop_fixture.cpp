/*
 * Gives window tests a main window they can drive without a person at the screen. SetUp creates a
 * private temporary folder and installs the scripted message boxes; fixtureOptions then hands that
 * folder, the manual clock and the scripted dialogs, restarter and devices to each window built
 * through it. Tests press commands, then compare the recorded messages, files and captions with
 * what they expect. TearDown undoes this in reverse, with the window going first.
 */
#include "ui/support/desktop_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/desktop_runtime.h"
#include "ui/support/qt_app.h"
#include "ui/symptom_list_model.h"

namespace tarvolin::testing {

MessageAnswer ScriptedUserMessages::show(std::string_view text, std::string_view title, MessageIcon,
                                         MessageButtons buttons) {
    // Recorded before any answer is chosen, so plain Ok boxes are listed too. Those return without
    // touching the queue: a test scripts answers for questions alone.
    shown.push_back({std::string(text), std::string(title), buttons});
    if (buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    if (!answers.empty()) {
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
}

QString WithoutMnemonic(const QString& text) {
    QString read;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '&' is skipped and the character after it is copied unseen, so of "&&" the second
        // survives. A lone '&' at the end has nothing after it, and the break keeps the index
        // inside the text.
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        read += text[i];
    }
    return read;
}

::testing::AssertionResult StandApart(const std::vector<const QWidget*>& windows) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const QRect frame = windows[i]->frameGeometry();
        const QRect room = windows[i]->screen()->availableGeometry();
        if (!room.contains(frame)) {
            return ::testing::AssertionFailure()
                   << windows[i]->windowTitle().toStdString() << " leaves the screen";
        }
        // Comparing with the earlier windows alone tests each pair once; with three windows the
        // pairs are 1-0, 2-0 and 2-1.
        for (std::size_t j = 0; j < i; ++j) {
            if (frame.intersects(windows[j]->frameGeometry())) {
                return ::testing::AssertionFailure()
                       << windows[i]->windowTitle().toStdString() << " covers "
                       << windows[j]->windowTitle().toStdString();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> ScriptedUserMessages::texts() const {
    std::vector<std::string> result;
    for (const ShownMessage& m : shown) {
        result.push_back(m.text);
    }
    return result;
}

std::optional<std::string> ScriptedDialogs::openProject(QWidget*) {
    return nextOpen;
}

std::optional<std::string> ScriptedDialogs::saveProjectAs(QWidget*) {
    ++saveDialogs;
    return nextSave;
}

void DesktopFixture::SetUp() {
    qtApp();
    // mkdtemp writes the unique name over the X's, so this must be a writable array rather than a
    // string literal.
    char pattern[] = "/tmp/tarvolin-ui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    clock.setAdvanceOnSleep(true);
    setUserMessages(&messages);
}

void DesktopFixture::TearDown() {
    // The window holds pointers to the fixture's members and may still ask or save while it
    // closes, so it goes before the message handler and the folder.
    window.reset();
    setUserMessages(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

DesktopOptions DesktopFixture::fixtureOptions(const std::string& commandLine) {
    DesktopOptions options;
    options.programDirectory = folder;
    options.commandLineProject = commandLine;
    options.clock = &clock;
    options.dialogs = &dialogs;
    options.restarter = &restarter;
    options.devices = &devices;
    options.startTimer = false;
    return options;
}

MainWindow& DesktopFixture::startWindowOver(DesktopRuntime& runtime, DesktopOptions options) {
    // Replaces the scripted devices that fixtureOptions put in, so the runtime has to outlive the
    // window.
    options.devices = &runtime;
    makeWindow(std::move(options));
    window->initialise();
    return *window;
}

MainWindow& DesktopFixture::makeWindow(DesktopOptions options) {
    window = std::make_unique<MainWindow>(std::move(options));
    return *window;
}

std::string DesktopFixture::readFile(const std::string& name) const {
    // A missing file reads as an empty string, the same as an empty file.
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void DesktopFixture::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

void DesktopFixture::add(int kind, int row) {
    window->kindList().setCurrentIndex(kind);
    QItemSelectionModel* selection = window->listView().selectionModel();
    // clear() drops the current index along with the selection, so no mark from an earlier add is
    // left.
    if (row < 0) {
        selection->clear();
    } else {
        window->selectRows({row});
    }
    window->onAdd();
}

std::vector<std::string> DesktopFixture::captions() const {
    std::vector<std::string> result;
    const SymptomListModel& model = window->listModel();
    for (int r = 0; r < model.rowCount(); ++r) {
        result.push_back(model.caption(r).toStdString());
    }
    return result;
}

}  // namespace tarvolin::testing
