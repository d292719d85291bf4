#include <iostream>

#include "cli_args.h"
#include "cli_dump.h"
#include "commands.h"
#include "persistence/safe_file_writer.h"

namespace tarvolin::cli {

namespace {

struct DumpType {
    const char* nameEnding;  // compared without regard to case
    DumpPrinter print;
};

const DumpType kDumpTypes[] = {
    {".sc", dumpScene},
    {".ch", dumpChase},
    {".dj", dumpDjFile},
};

bool endsWithNoCase(const std::string& name, std::string_view ending) {
    if (name.size() < ending.size())
        return false;
    const std::size_t offset = name.size() - ending.size();
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = name[offset + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

const char kUsage[] =
    "usage: tarvolin-cli dump FILE\n"
    "Prints a scene (.sc), chase (.ch) or DJ button set (.dj) as JSON on standard output.\n"
    "The type follows the file name's ending.\n";

}  // namespace

int runDump(const Args& args, std::ostream& out, std::ostream& err) {
    CliArgs parsed({}, {"--help"});
    if (!parsed.parse(args)) {
        err << "tarvolin-cli dump: " << parsed.error() << "\n";
        return kExitUsage;
    }
    if (parsed.has("--help")) {
        out << kUsage;
        return kExitOk;
    }
    if (parsed.positional().size() != 1) {
        err << "tarvolin-cli dump: expected one FILE (try --help)\n";
        return kExitUsage;
    }
    const std::string& path = parsed.positional().front();
    const DumpType* type = nullptr;
    for (const DumpType& candidate : kDumpTypes) {
        if (endsWithNoCase(path, candidate.nameEnding)) {
            type = &candidate;
            break;
        }
    }
    if (!type) {
        err << "tarvolin-cli dump: " << path << ": unknown file type (expected .sc, .ch or .dj)\n";
        return kExitUsage;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        err << "tarvolin-cli dump: " << path << ": cannot be read\n";
        return kExitUsage;
    }
    return type->print(path, bytes, out, err);
}

int commandDump(const Args& args) {
    return runDump(args, std::cout, std::cerr);
}

}  // namespace tarvolin::cli
