// FTDI-based USB-DMX512 interfaces over libftdi1: the interfaces are listed by FTDI's vendor and
// product ids with their serial numbers and descriptions, in the order open() numbers them.
#pragma once

#include <memory>
#include <string>

#include "platform/ftdi_device.h"

namespace tarvolin {

std::unique_ptr<FtdiDriver> makeLibftdiDriver();

// The message for a USB device node the user may not open, naming the node and the fix.
std::string FtdiPermissionHint(const std::string& deviceNode);

}  // namespace tarvolin
