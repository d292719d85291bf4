// The version both programs print for --version: the project version and the git commit the build
// came from ("0.1.0 (git 1a2b3c4d5e6f)"; "-modified" when the work tree had changes).
#pragma once

namespace tarvolin {

const char* programVersion();

}  // namespace tarvolin
