#include <cstdio>

#include "cli_args.h"
#include "commands.h"

namespace tarvolin::cli {

int commandRender(const Args&) {
    std::fprintf(stderr, "tarvolin-cli render: not available yet\n");
    return kExitFailure;
}

}  // namespace tarvolin::cli
