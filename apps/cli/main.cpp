// tarvolin-cli: the headless face of Tarvolin, for rendering shows, checking files and running
// the engine without a desktop.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "version/program_version.h"

namespace {

// Dispatches on the first argument: its text is looked up in one table, and the function found
// there receives the remaining arguments and decides the exit code. The same table feeds the usage
// text, so a new row makes a command both callable and listed. Help and version are answered
// before the lookup.
struct Command {
    const char* name;
    int (*run)(const tarvolin::cli::Args&);
    const char* summary;
};

const Command kCommands[] = {
    {"dump", tarvolin::cli::commandDump, "print a .sc, .ch, .tvl, .dj or config.dat file as JSON"},
    {"run", tarvolin::cli::commandRun, "run the live processing cycle"},
    {"render", tarvolin::cli::commandRender, "render a show from an audio file in simulated time"},
    {"devices", tarvolin::cli::commandDevices, "list sound cards, recording inputs and DMX interfaces"},
    {"resave", tarvolin::cli::commandResave, "write a project of any version as the current format"},
    {"fixtures", tarvolin::cli::commandFixtures, "list installed fixture definitions and their modes"},
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: tarvolin-cli <command> [options]\n\ncommands:\n");
    // Names are padded to 8 characters, which "fixtures" fills exactly; a longer one would push
    // its summary out of line.
    for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    std::fprintf(out, "\n'tarvolin-cli <command> --help' describes a command.\n");
    std::fprintf(out, "'tarvolin-cli --version' prints the version.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first, since the comparisons below read argv[1] as a string.
    if (argc < 2) {
        printUsage(stderr);
        return tarvolin::cli::kExitUsage;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        printUsage(stdout);
        return tarvolin::cli::kExitOk;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("tarvolin-cli %s\n", tarvolin::programVersion());
        return tarvolin::cli::kExitOk;
    }
    // For `tarvolin-cli resave a b`, argc is 4 and args becomes {"a", "b"}; with argc 2 the range
    // is empty.
    tarvolin::cli::Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
    }
    std::fprintf(stderr, "tarvolin-cli: unknown command '%s' (try --help)\n", argv[1]);
    return tarvolin::cli::kExitUsage;
}
