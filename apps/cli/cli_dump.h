// `tarvolin-cli dump`: one JSON printer per file type, chosen by the file's name. Each printer gets
// the file's bytes, prints one JSON document and a line feed on `out` and returns kExitOk, or
// writes one line on `err` and returns kExitUsage for a file that is not of its type or is too
// damaged to show.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "commands.h"

namespace tarvolin::cli {

using DumpPrinter = int (*)(const std::string& path, std::string_view bytes, std::ostream& out,
                            std::ostream& err);

int dumpScene(const std::string& path, std::string_view bytes, std::ostream& out,
              std::ostream& err);
int dumpChase(const std::string& path, std::string_view bytes, std::ostream& out,
              std::ostream& err);
int dumpDjFile(const std::string& path, std::string_view bytes, std::ostream& out,
               std::ostream& err);
int dumpProject(const std::string& path, std::string_view bytes, std::ostream& out,
                std::ostream& err);
int dumpConfig(const std::string& path, std::string_view bytes, std::ostream& out,
               std::ostream& err);

// The whole subcommand with its output streams, for tests.
int runDump(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace tarvolin::cli
