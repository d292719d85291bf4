#include <cstdio>

#include "cli_args.h"
#include "commands.h"

namespace tarvolin::cli {

int commandRun(const Args&) {
    std::fprintf(stderr, "tarvolin-cli run: not available yet\n");
    return kExitFailure;
}

}  // namespace tarvolin::cli
