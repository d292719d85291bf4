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

// Turns the command line into a text listing of fixture definitions. runFixtures parses the
// arguments, settles the folders, loads a library from them, searches it and hands each match to
// PrintDefinition, which gets each channel's mark from RoleMark when channels are wanted. A line
// of counts ends the listing. The output and error streams are handed in as parameters; only
// commandFixtures ties them to the process's own.
constexpr const char* kFixturesUsage =
    "usage: tarvolin-cli fixtures [--folder DIR]... [--channels] [SEARCH...]\n"
    "\n"
    "Lists the fixture definitions whose maker and model contain every word of SEARCH (all of\n"
    "them without SEARCH), with each mode and its channel count. The definitions come from\n"
    "/usr/share/qlcplus/fixtures (package qlcplus-data) and ~/.qlcplus/fixtures.\n"
    "\n"
    "  --folder DIR  read the definitions below DIR instead (may repeat)\n"
    "  --channels    also list each mode's channels, marked with what each does to the\n"
    "                light (dimmer, red ... amber, colour wheel, shutter, pan, tilt, fine)\n";

// What the channel does, as the Stage View draws it; nothing for what it does not draw.
const char* RoleMark(const FixtureChannel& channel) {
    switch (channel.role) {
        case ChannelRole::Intensity:
            return " [dimmer]";
        case ChannelRole::Red:
            return " [red]";
        case ChannelRole::Green:
            return " [green]";
        case ChannelRole::Blue:
            return " [blue]";
        case ChannelRole::White:
            return " [white]";
        case ChannelRole::Amber:
            return " [amber]";
        case ChannelRole::ColourWheel:
            return " [colour wheel]";
        case ChannelRole::Shutter:
            return " [shutter]";
        case ChannelRole::Pan:
            return " [pan]";
        case ChannelRole::PanFine:
            return " [pan fine]";
        case ChannelRole::Tilt:
            return " [tilt]";
        case ChannelRole::TiltFine:
            return " [tilt fine]";
        case ChannelRole::Other:
            // Leaves the switch for the empty string below, so the result is never null and can be
            // streamed as it is.
            break;
    }
    return "";
}

void PrintDefinition(const FixtureDefinition& definition, bool channels, std::ostream& out) {
    out << definition.manufacturer << " | " << definition.model;
    if (!definition.type.empty())
        out << " (" << definition.type << ")";
    out << '\n';
    for (const FixtureMode& mode : definition.modes) {
        const std::size_t n = mode.channels.size();
        out << "    " << mode.name << ": " << n << (n == 1 ? " channel" : " channels") << '\n';
        if (!channels)
            continue;
        // Channels are numbered from 1 in the listing: index 0 prints as "1.".
        for (std::size_t j = 0; j < n; ++j) {
            out << "        " << j + 1 << ". " << mode.channels[j].name
                << RoleMark(mode.channels[j]) << '\n';
        }
    }
}

}  // namespace

int runFixtures(const Args& args, std::ostream& out, std::ostream& err) {
    CliArgs cli({"--folder"}, {"--help", "--channels"});
    // Options and flags not named here are unknown to the parser, so a new one has to be added
    // here as well as to the usage text.
    if (!cli.parse(args)) {
        err << "tarvolin-cli fixtures: " << cli.error() << " (try --help)\n";
        return kExitUsage;
    }
    if (cli.has("--help")) {
        out << kFixturesUsage;
        return kExitOk;
    }
    std::vector<std::string> folders = cli.values("--folder");
    // Any --folder replaces the standard folders altogether; they are not searched in addition.
    if (folders.empty())
        folders = StandardFixtureFolders();
    std::string search;
    // Joins the words with single spaces and none in front: "led" and "par" give "led par".
    // Without words the search stays empty.
    for (const std::string& word : cli.positional())
        search += (search.empty() ? "" : " ") + word;

    const FixtureLibrary library = FixtureLibrary::Load(folders, err);
    // The matches are pointers, not copies, so the library stays a named local until the last one
    // is printed.
    const std::vector<const FixtureDefinition*> found = library.search(search);
    for (const FixtureDefinition* definition : found)
        PrintDefinition(*definition, cli.has("--channels"), out);
    // Printed even when nothing matched, which still counts as success: 0 matches among 40
    // definitions with 1 file skipped gives "0 of 40 definitions, 1 file skipped".
    out << found.size() << " of " << library.definitions().size() << " definitions";
    if (library.skipped() > 0)
        out << ", " << library.skipped() << (library.skipped() == 1 ? " file" : " files")
            << " skipped";
    out << '\n';
    return kExitOk;
}

int commandFixtures(const Args& args) {
    return runFixtures(args, std::cout, std::cerr);
}

}  // namespace tarvolin::cli
