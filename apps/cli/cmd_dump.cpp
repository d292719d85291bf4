#include <cstdio>

#include "cli_args.h"
#include "commands.h"

namespace tarvolin::cli {

int commandDump(const Args&) {
    std::fprintf(stderr, "tarvolin-cli dump: not available yet\n");
    return kExitFailure;
}

}  // namespace tarvolin::cli
