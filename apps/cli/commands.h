// The subcommands of tarvolin-cli; each lives in its own cmd_*.cpp file and returns an exit code
// (cli_args.h). `args` holds everything after the subcommand's name.
#pragma once

#include <string>
#include <vector>

namespace tarvolin::cli {

using Args = std::vector<std::string>;

int commandDump(const Args& args);     // print a scene, chase, project, DJ set or config as JSON
int commandRun(const Args& args);      // run the live cycle
int commandRender(const Args& args);   // run the cycle on an audio file in simulated time
int commandDevices(const Args& args);  // list sound cards, recording inputs and DMX interfaces
int commandResave(const Args& args);   // upgrade a project to the current format
int commandFixtures(const Args& args);  // list the installed fixture definitions

}  // namespace tarvolin::cli
