/*
 * Chooses a printer by the ending of a file's name and lets it write the content as JSON. One
 * table links each ending to a description and a printer, and the lookup, the usage text and the
 * unknown-type error all read it. The arguments are checked first, then the row is found, the file
 * is read whole and its bytes are handed over. The printer's exit code becomes that of the
 * command.
 */
#include <iostream>

#include "cli_args.h"
#include "cli_dump.h"
#include "commands.h"
#include "persistence/safe_file_writer.h"

namespace tarvolin::cli {

namespace {

// One line per file type; the usage text and the error for an unknown type follow this table.
struct DumpType {
    // Must be written in lower case, because endsWithNoCase lowers only the letters of the file
    // name.
    const char* nameEnding;  // compared without regard to case
    const char* what;
    DumpPrinter print;
};

// Searched from the top, and the first match wins. An ending that is the tail of another must
// stand below it: a row for .dat above config.dat would take its files.
const DumpType kDumpTypes[] = {
    {".sc", "scene", dumpScene},
    {".ch", "chase", dumpChase},
    {".dj", "DJ button set", dumpDjFile},
    {".tvl", "project", dumpProject},
    {"config.dat", "machine settings", dumpConfig},
};

bool endsWithNoCase(const std::string& name, std::string_view ending) {
    // Also protects the subtraction below, which is unsigned and would wrap around for a name
    // shorter than the ending.
    if (name.size() < ending.size())
        return false;
    // For SHOW.TVL and .tvl this is 8 - 4 = 4, so the comparison begins at the dot.
    const std::size_t offset = name.size() - ending.size();
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = name[offset + i];
        // Lowers A to Z only, without the locale, so other bytes have to match exactly.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

std::string knownEndings() {
    std::string list;
    for (const DumpType& type : kDumpTypes) {
        if (!list.empty())
            list += ", ";
        list += type.nameEnding;
    }
    return list;
}

void printUsage(std::ostream& out) {
    out << "usage: tarvolin-cli dump FILE\n"
           "Prints the file as JSON on standard output; its type follows the name's ending:\n";
    for (const DumpType& type : kDumpTypes)
        out << "  " << type.nameEnding << "  " << type.what << "\n";
}

}  // namespace

int runDump(const Args& args, std::ostream& out, std::ostream& err) {
    CliArgs parsed({}, {"--help"});
    if (!parsed.parse(args)) {
        err << "tarvolin-cli dump: " << parsed.error() << "\n";
        return kExitUsage;
    }
    if (parsed.has("--help")) {
        printUsage(out);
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
    // Decided from the name alone, before the file is opened, so a missing file with an unknown
    // ending is reported as an unknown type.
    if (!type) {
        err << "tarvolin-cli dump: " << path << ": unknown file type (expected " << knownEndings()
            << ")\n";
        return kExitUsage;
    }
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        err << "tarvolin-cli dump: " << error << "\n";
        return kExitUsage;
    }
    // The bytes live in this function, so the view given to the printer is valid only during the
    // call.
    return type->print(path, bytes, out, err);
}

int commandDump(const Args& args) {
    return runDump(args, std::cout, std::cerr);
}

}  // namespace tarvolin::cli
