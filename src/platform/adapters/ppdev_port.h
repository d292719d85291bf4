// Parallel ports over Linux's parallel-port devices (/dev/parport0 for 0x378, /dev/parport1 for
// 0x278), or direct port access for any other address where the process has the right.
#pragma once

#include <memory>
#include <string>

#include "platform/parallel_port.h"

namespace tarvolin {

// `deviceDirectory` is where the parport device nodes live (tests point it elsewhere).
std::unique_ptr<ParallelPortOpener> makePpdevPortOpener(std::string deviceDirectory = "/dev");

// The device node used for a port address, or empty when the address has none.
std::string PpdevNodeFor(const std::string& deviceDirectory, int address);

}  // namespace tarvolin
