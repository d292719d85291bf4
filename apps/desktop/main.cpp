// tarvolin [--home DIR] [--first-project FILE] [PROJECT.tvl] (or --help, --version): the desktop
// program. It opens the project given on the command line, or the last project of the previous
// run; on the very first run (no last project yet) --first-project names the project to start
// with, so a new user sees a show at once.
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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
// A termination signal (logging out, `kill`) closes the window as its close box would, so the
// last project and the configuration are written as on any other exit.
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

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

    std::optional<std::string> home;
    std::string project;
    std::string firstProject;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--home") && i + 1 < arguments.size()) {
            home = arguments[++i].toStdString();
        } else if (argument == QLatin1String("--first-project") && i + 1 < arguments.size()) {
            firstProject = arguments[++i].toStdString();
        } else if (project.empty()) {
            project = argument.toStdString();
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
        !QFileInfo::exists(QString::fromStdString(tarvolin::ProgramFile("last.tvl")))) {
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
                                    : QFileInfo(QString::fromStdString(project)).absolutePath();
    const std::string demoTrack =
        QDir(trackFolder).filePath(QStringLiteral("demo-track.wav")).toStdString();
    // The show over the machine's devices; the main window is its view and controller.
    tarvolin::DesktopRuntime runtime(
        tarvolin::realClock(), options.programDirectory,
        QFileInfo::exists(QString::fromStdString(demoTrack)) ? demoTrack : std::string());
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
        std::unique_ptr<QSocketNotifier> terminate;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
            terminate = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
            QObject::connect(terminate.get(), &QSocketNotifier::activated, &window, [&window] {
                char byte = 0;
                [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
                window.close();
                QApplication::quit();
            });
            std::signal(SIGTERM, onTerminate);
            std::signal(SIGINT, onTerminate);
            std::signal(SIGHUP, onTerminate);
        }
        window.show();
        result = QApplication::exec();
        window.shutDown();
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        messages.setOwner(nullptr);
    }
    tarvolin::setUserMessages(nullptr);
    tarvolin::setUrlOpener(nullptr);
    return result == 0 ? 0 : result;
}
