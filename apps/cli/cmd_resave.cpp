// `tarvolin-cli resave IN OUT [--in-place]`: reads a project of any version the program knows and
// writes it in the current format, so old shows can be upgraded without the desktop program.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli_args.h"
#include "commands.h"
#include "persistence/project_file.h"
#include "persistence/safe_file_writer.h"

namespace tarvolin::cli {

namespace {

void printUsage(std::ostream& out) {
    out << "usage: tarvolin-cli resave IN OUT [--in-place]\n"
           "Reads the project IN (any version) and writes it to OUT in the current format.\n"
           "OUT may name the same file as IN only with --in-place; with --in-place alone\n"
           "(tarvolin-cli resave IN --in-place) IN itself is replaced.\n";
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec)
        return a == b;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    if (ec)
        return a == b;
    return ca == cb;
}

}  // namespace

int commandResave(const Args& args) {
    std::ostream& out = std::cout;
    std::ostream& err = std::cerr;
    CliArgs parsed({}, {"--help", "--in-place"});
    if (!parsed.parse(args)) {
        err << "tarvolin-cli resave: " << parsed.error() << "\n";
        return kExitUsage;
    }
    if (parsed.has("--help")) {
        printUsage(out);
        return kExitOk;
    }
    const bool inPlace = parsed.has("--in-place");
    const auto& files = parsed.positional();
    if (files.empty() || files.size() > 2 || (files.size() == 1 && !inPlace)) {
        err << "tarvolin-cli resave: expected IN and OUT (try --help)\n";
        return kExitUsage;
    }
    const std::string& in = files[0];
    const std::string& target = files.size() == 2 ? files[1] : files[0];
    if (!inPlace && samePath(in, target)) {
        err << "tarvolin-cli resave: IN and OUT are the same file; add --in-place to replace it\n";
        return kExitUsage;
    }

    std::string bytes;
    std::string error;
    if (!ReadWholeFile(in, bytes, error)) {
        err << "tarvolin-cli resave: " << error << "\n";
        return kExitUsage;
    }
    auto project = std::make_unique<ProjectDocument>();
    const ProjectReadInfo info = ParseProject(bytes, {}, project->table, project->records);
    if (!info.recognised) {
        err << "tarvolin-cli resave: " << in << ": not a Tarvolin project\n";
        return kExitUsage;
    }
    if (!info.complete) {
        // Writing what could be read would make the damage permanent.
        err << "tarvolin-cli resave: " << in
            << ": damaged project (it ends early or holds something unreadable); nothing written\n";
        return kExitUsage;
    }
    for (const ProjectMessage& m : info.messages) {
        err << "tarvolin-cli resave: " << in << ": " << m.text << "\n";
    }
    // The receive window is never read back by the program, but a resave should not lose it.
    project->records.receiveCount = info.receiveCount;
    project->records.receiveFirst = info.receiveFirst;
    if (!WriteFileSafely(target, SerializeProject(project->table, project->records))) {
        err << "tarvolin-cli resave: " << target << ": cannot be written (nothing changed)\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace tarvolin::cli
