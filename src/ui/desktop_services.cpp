/*
 * Connects the main window to the desktop: the project file dialogs, the restart command and the
 * hand-over of configured audio values. Both dialog methods go through runDialog, which turns a
 * cancelled dialog into an empty optional. CommandRestarter keeps a command that is never empty,
 * and restart() starts it detached. The two ApplyConfig functions copy the configuration into
 * settings that other parts read.
 */
#include "ui/desktop_services.h"

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QStringList>
#include <sstream>

#include "audio/audio_analysis.h"
#include "persistence/config_file.h"
#include "ui/process_priority.h"

namespace tarvolin {

namespace {
const QString kProjectFilters = QStringLiteral("Tarvolin (*.tvl);;All files (*.*)");

std::optional<std::string> runDialog(QWidget* owner, QFileDialog::AcceptMode mode) {
    // A launched dialog must not run at the program's raised priority.
    LoweredPriority lowered;
    QFileDialog dialog(owner, QString(), QDir::currentPath(), kProjectFilters);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // A name typed without an extension gets this one: "evening" comes back as "evening.tvl".
    dialog.setDefaultSuffix(QStringLiteral("tvl"));
    dialog.selectNameFilter(QStringLiteral("Tarvolin (*.tvl)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}
}  // namespace

std::optional<std::string> QtProjectFileDialogs::openProject(QWidget* owner) {
    return runDialog(owner, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtProjectFileDialogs::saveProjectAs(QWidget* owner) {
    return runDialog(owner, QFileDialog::AcceptSave);
}

// An empty list is replaced by the default, which is what lets restart() take front() without a
// check.
CommandRestarter::CommandRestarter(std::vector<std::string> command)
    : command_(command.empty() ? defaultCommand() : std::move(command)) {}

// Splits at whitespace only and knows no quotes: "shutdown -r now" gives three words, and a
// program path containing a space would be split too.
std::vector<std::string> CommandRestarter::parseCommand(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words.empty() ? defaultCommand() : words;
}

bool CommandRestarter::restart() {
    QStringList arguments;
    // Word 0 is the program, so the arguments start at 1.
    for (std::size_t i = 1; i < command_.size(); ++i) {
        arguments << QString::fromStdString(command_[i]);
    }
    LoweredPriority lowered;
    return QProcess::startDetached(QString::fromStdString(command_.front()), arguments);
}

void ApplyConfigToAnalysis(const ConfigData& config, AudioGainSettings& settings) {
    settings.inputMultiply.store(config.inputVolume);
    // The same rule the audio settings window follows: without Auto Volume the gain is fixed.
    settings.maxGain.store(config.autoVolume != 0 ? config.maxGain : -1);
    settings.autoEqualizer.store(config.autoEqualizer != 0);
}

void ApplyConfigToWatch(const ConfigData& config, NoSignalWatch& watch) {
    watch.reserveInput.store(config.reserveInput);
    watch.silenceLimit = config.silenceLimit;
}

}  // namespace tarvolin
