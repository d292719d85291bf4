// `tarvolin-cli fixtures [SEARCH]`: the fixture definitions of the installed library whose maker
// and model match SEARCH, each with its modes and their channel counts.
#pragma once

#include <ostream>

#include "commands.h"

namespace tarvolin::cli {

// The whole subcommand with its output streams, for tests.
int runFixtures(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace tarvolin::cli
