#include <cstdio>

#include "cli_args.h"
#include "commands.h"

namespace tarvolin::cli {

int commandDevices(const Args&) {
    std::fprintf(stderr, "tarvolin-cli devices: not available yet\n");
    return kExitFailure;
}

}  // namespace tarvolin::cli
