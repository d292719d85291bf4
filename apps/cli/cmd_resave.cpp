#include <cstdio>

#include "cli_args.h"
#include "commands.h"

namespace tarvolin::cli {

int commandResave(const Args&) {
    std::fprintf(stderr, "tarvolin-cli resave: not available yet\n");
    return kExitFailure;
}

}  // namespace tarvolin::cli
