// Files the program ships beside itself (the latency test tone "sin2kHz.wav", the help page).
#pragma once

#include <string>

namespace tarvolin {

// The full path of a shipped file: beside the running program, in ../share/tarvolin relative to
// it, or in the source tree's assets/ folder (a build that was not installed). "" when missing.
std::string findProgramAsset(const std::string& name);

}  // namespace tarvolin
