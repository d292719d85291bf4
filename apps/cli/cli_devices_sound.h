// The sound part of `tarvolin-cli devices`: the cards and their recording inputs with the indexes
// that `run --card N --input M` takes.
#pragma once

#include <cstdio>

namespace tarvolin::cli {

void printSoundDevices(std::FILE* out);

}  // namespace tarvolin::cli
