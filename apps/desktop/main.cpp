// tarvolin [--home DIR] [--first-project FILE] [PROJECT.tvl] (or --help, --version): the desktop
// program. It opens the project given on the command line, or the last project of the previous
// run; on the very first run (no last project yet) --first-project names the project to start
// with, so a new user sees a show at once.
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/program_directory.h"
#include "platform/adapters/realtime_kit.h"
#include "platform/adapters/x11_keyboard.h"
#include "platform/clock.h"
#include "platform/program_assets.h"
#include "ui/desktop_runtime.h"
#include "ui/desktop_url_opener.h"
#include "ui/main_window.h"
#include "ui/qt_user_messages.h"
#include "version/program_version.h"

namespace {
// A termination signal (logging out, `kill`, Ctrl-C) ends the program as its close box would: the
// last project and the configuration are saved. Nobody is there to answer a box then, so what
// goes wrong is written to standard error and the statistics log instead, and the program ends
// even when a box was already open. The handler only writes the signal's number to a socket
// pair; the window thread does the rest.
int signalPipe[2] = {-1, -1};

void onTerminate(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void installTerminationHandlers() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, onTerminate);
}

void restoreTerminationHandlers() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
}

// The user messages while the program ends on a signal: each goes to standard error, and the
// question whether to stop the running show is answered Yes.
class EndingMessages final : public tarvolin::UserMessages {
public:
    tarvolin::MessageAnswer show(std::string_view text, std::string_view title,
                                 tarvolin::MessageIcon, tarvolin::MessageButtons buttons) override {
        std::fprintf(stderr, "tarvolin: %.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
        ++reported;
        switch (buttons) {
            case tarvolin::MessageButtons::Ok:
                return tarvolin::MessageAnswer::Ok;
            case tarvolin::MessageButtons::OkCancel:
                return tarvolin::MessageAnswer::Ok;
            default:
                return tarvolin::MessageAnswer::Yes;
        }
    }
    int reported = 0;
};

const char kHelp[] =
    "Usage: tarvolin [--home DIR] [--first-project FILE] [PROJECT.tvl]\n"
    "The desktop program of Tarvolin, the sound-to-light DMX512 controller: it listens to the\n"
    "music at a sound card input and drives the lights of PROJECT.tvl, or of the project the\n"
    "previous run ended with.\n"
    "\n"
    "Options:\n"
    "  --home DIR            keep config.dat, last.tvl and statistic.txt in DIR (default:\n"
    "                        $TARVOLIN_HOME, else $XDG_CONFIG_HOME/tarvolin)\n"
    "  --first-project FILE  the project to open on the very first run, while there is no\n"
    "                        last.tvl yet (default: the installed demo show)\n"
    "  --help                print this help and exit\n"
    "  --version             print the version and exit\n"
    "\n"
    "Qt's own options (such as -platform offscreen) are accepted as well.\n";

// --help and --version are answered before the window system is reached, so they work on a
// machine without a display.
std::optional<int> answerInformationOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--home" || argument == "--first-project") {
            ++i;
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (argument == "--version") {
            std::printf("tarvolin %s\n", tarvolin::programVersion());
            return 0;
        }
    }
    return std::nullopt;
}
}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = answerInformationOptions(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    // Qt takes the user's locale for the C library too; the statistics log and the timing texts
    // are written with printf formats and must keep their decimal point whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Tarvolin"));

    // Before anything can open a box. The window of the running program, once its start-up is
    // complete; until then a signal ends the program without saving, since what is in memory
    // is not yet the user's project.
    tarvolin::MainWindow* running = nullptr;
    EndingMessages ending;
    std::unique_ptr<QSocketNotifier> terminate;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        terminate = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, [&running, &ending] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
            tarvolin::setUserMessages(&ending);
            if (running == nullptr) {
                std::fprintf(stderr, "tarvolin: ended by signal %d during start-up\n", byte);
                std::fflush(stderr);
                ::_exit(128 + byte);
            }
            // Saves last.tvl and config.dat (at once returns when it already runs: a box of
            // its own may be what this signal interrupts).
            running->shutDown();
            if (QApplication::activeModalWidget() != nullptr) {
                // A box's own event loop runs below this one and would keep the program.
                std::fflush(stderr);
                ::_exit(ending.reported > 0 ? 1 : 0);
            }
            QApplication::exit(ending.reported > 0 ? 1 : 0);
        });
        installTerminationHandlers();
    }

    // Arguments are taken as the bytes they are: a file name in another encoding than the
    // locale's (Windows-1250 from an old show folder) still names its file.
    std::optional<std::string> home;
    std::string project;
    std::string firstProject;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else if (argument == "--first-project" && i + 1 < argc) {
            firstProject = argv[++i];
        } else if (project.empty()) {
            project = argument;
        }
    }

    std::string error;
    if (!tarvolin::InitProgramDirectory(home, &error)) {
        std::fprintf(stderr, "tarvolin: %s\n", error.c_str());
        // Started from a desktop menu, nobody reads standard error.
        QMessageBox::critical(nullptr, QStringLiteral("Tarvolin"),
                              QStringLiteral("The home folder cannot be used: %1")
                                  .arg(QString::fromStdString(error)));
        return 1;
    }

    // Without --first-project an installed program starts with the demo show it ships.
    if (firstProject.empty())
        firstProject = tarvolin::findProgramAsset("demo/demo.tvl");
    if (project.empty() && !firstProject.empty() &&
        !QFileInfo::exists(QFile::decodeName(tarvolin::ProgramFile("last.tvl").c_str()))) {
        project = firstProject;
    }

    tarvolin::QtUserMessages messages;
    tarvolin::setUserMessages(&messages);
    tarvolin::DesktopUrlOpener opener;
    tarvolin::setUrlOpener(&opener);

    tarvolin::DesktopOptions options;
    options.programDirectory = tarvolin::ProgramDirectory();
    options.commandLineProject = project;
    // The machine restart after a failure runs this command (program and arguments, no shell).
    std::unique_ptr<tarvolin::CommandRestarter> restarter;
    if (const char* command = std::getenv("TARVOLIN_RESTART_COMMAND")) {
        restarter = std::make_unique<tarvolin::CommandRestarter>(
            tarvolin::CommandRestarter::parseCommand(command));
        options.restarter = restarter.get();
    }

    // The demo track beside the project of the command line, or in the working folder: it is
    // played as the input only when no sound card can be opened.
    const QString trackFolder = project.empty()
                                    ? QDir::currentPath()
                                    : QFileInfo(QFile::decodeName(project.c_str())).absolutePath();
    const std::string demoTrack =
        QFile::encodeName(QDir(trackFolder).filePath(QStringLiteral("demo-track.wav")))
            .toStdString();
    // The show over the machine's devices; the main window is its view and controller.
    tarvolin::DesktopRuntime runtime(
        tarvolin::realClock(), options.programDirectory,
        QFileInfo::exists(QFile::decodeName(demoTrack.c_str())) ? demoTrack : std::string());
    options.show = &runtime.show();
    options.devices = &runtime;

    // The keypad's hot keys, the keyboard lamps and the volume keys go through the session's X
    // display when there is one; it outlives the window that uses it.
    tarvolin::X11Keyboard keyboard;
    options.keyboard = &keyboard;
    // A user who is not root gets the cycle's real-time scheduling from RealtimeKit.
    tarvolin::RealtimeKit realtimeKit;
    options.realtime = &realtimeKit;

    int result = 0;
    {
        tarvolin::MainWindow window(options);
        messages.setOwner(&window);
        window.initialise();
        running = &window;
        window.show();
        result = QApplication::exec();
        window.shutDown();
        restoreTerminationHandlers();
        running = nullptr;
        messages.setOwner(nullptr);
    }
    tarvolin::setUserMessages(nullptr);
    tarvolin::setUrlOpener(nullptr);
    return result == 0 ? 0 : result;
}
