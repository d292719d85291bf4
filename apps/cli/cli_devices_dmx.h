// The DMX part of `tarvolin-cli devices`: every USB-DMX512 interface with its device index, menu
// text, serial and the id the configuration file stores, and why access failed when it did.
#pragma once

#include <cstdio>

#include "platform/ftdi_device.h"

namespace tarvolin::cli {

void printDmxDevices(std::FILE* out, FtdiDriver& driver);
void printDmxDevices(std::FILE* out);  // the interfaces found over libftdi1

}  // namespace tarvolin::cli
