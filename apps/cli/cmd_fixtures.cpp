// tarvolin-cli fixtures: lists the installed fixture definitions a fixture can be patched from.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli_args.h"
#include "cli_fixtures.h"
#include "commands.h"
#include "scenes/fixture_library.h"

namespace tarvolin::cli {

namespace {

constexpr const char* kFixturesUsage =
    "usage: tarvolin-cli fixtures [--folder DIR]... [--channels] [SEARCH...]\n"
    "\n"
    "Lists the fixture definitions whose maker and model contain every word of SEARCH (all of\n"
    "them without SEARCH), with each mode and its channel count. The definitions come from\n"
    "/usr/share/qlcplus/fixtures (package qlcplus-data) and ~/.qlcplus/fixtures.\n"
    "\n"
    "  --folder DIR  read the definitions below DIR instead (may repeat)\n"
    "  --channels    also list each mode's channels; pan and tilt are marked\n";

// The marks carry their own leading space, so a channel without one ends right after its name.
// None leaves the switch and shares the empty string with any other value.
const char* AxisMark(ChannelAxis axis) {
    switch (axis) {
        case ChannelAxis::Pan:
            return " [pan]";
        case ChannelAxis::Tilt:
            return " [tilt]";
        case ChannelAxis::None:
            break;
    }
    return "";
}

// Writes one heading line such as Maker | Model (Type), without the brackets when the type is
// empty, then an indented line for each mode. With channels set, the mode's channels follow below
// it.
void PrintDefinition(const FixtureDefinition& definition, bool channels, std::ostream& out) {
    out << definition.manufacturer << " | " << definition.model;
    if (!definition.type.empty())
        out << " (" << definition.type << ")";
    out << '\n';
    for (const FixtureMode& mode : definition.modes) {
        const std::size_t n = mode.channels.size();
        // Only a count of 1 takes the singular, so a mode without channels reads 0 channels.
        out << "    " << mode.name << ": " << n << (n == 1 ? " channel" : " channels") << '\n';
        if (!channels)
            continue;
        for (std::size_t j = 0; j < n; ++j) {
            // The addition binds tighter than the stream operator, so the channel at index 0 is
            // listed as number 1.
            out << "        " << j + 1 << ". " << mode.channels[j].name
                << AxisMark(mode.channels[j].axis) << '\n';
        }
    }
}

}  // namespace

int runFixtures(const Args& args, std::ostream& out, std::ostream& err) {
    CliArgs cli({"--folder"}, {"--help", "--channels"});
    if (!cli.parse(args)) {
        err << "tarvolin-cli fixtures: " << cli.error() << " (try --help)\n";
        return kExitUsage;
    }
    if (cli.has("--help")) {
        out << kFixturesUsage;
        return kExitOk;
    }
    // Folders given on the command line replace the standard ones; they are not added to them.
    std::vector<std::string> folders = cli.values("--folder");
    if (folders.empty())
        folders = StandardFixtureFolders();
    std::string search;
    // Joins the words with single spaces and none in front: the arguments par and 64 give "par
    // 64", the same as one quoted argument. Without words the search stays empty, which selects
    // all definitions.
    for (const std::string& word : cli.positional())
        search += (search.empty() ? "" : " ") + word;

    // Load gets err, which keeps what it reports out of the listing.
    const FixtureLibrary library = FixtureLibrary::Load(folders, err);
    // The result holds pointers, not copies, so library has to outlive the printing loop.
    const std::vector<const FixtureDefinition*> found = library.search(search);
    for (const FixtureDefinition* definition : found)
        PrintDefinition(*definition, cli.has("--channels"), out);
    // Finding nothing is not an error: the summary then reads 0 of the total and the exit code is
    // still kExitOk.
    out << found.size() << " of " << library.definitions().size() << " definitions";
    // Skipped files are mentioned only when there are some, as in 3 of 120 definitions, 1 file
    // skipped.
    if (library.skipped() > 0)
        out << ", " << library.skipped() << (library.skipped() == 1 ? " file" : " files")
            << " skipped";
    out << '\n';
    return kExitOk;
}

// Only binds the standard streams; the work is in runFixtures, which can be given other streams.
int commandFixtures(const Args& args) {
    return runFixtures(args, std::cout, std::cerr);
}

}  // namespace tarvolin::cli
