/*
 * Lists the interfaces a driver enumerates, then the driver's own failure hint if it has one. The
 * short form creates the libftdi driver, lends it to the other for the call and frees it on
 * return.
 */
#include "cli_devices_dmx.h"

#include <vector>

#include "dmx/interface_list.h"
#include "platform/adapters/libftdi_driver.h"

namespace tarvolin::cli {

void printDmxDevices(std::FILE* out, FtdiDriver& driver) {
    std::vector<FtdiDeviceInfo> found;
    const FtdiStatus st = driver.enumerate(found);
    std::fprintf(out, "DMX interfaces:\n");
    // The status matters just for an empty list, where it tells "nothing plugged in" from "the
    // list could not be read".
    if (found.empty()) {
        std::fprintf(out, "  none found%s\n",
                     st == kFtdiOk ? "" : " (the USB list could not be read)");
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto& f = found[i];
        std::fprintf(out, "  %zu: %s  serial %s  id %d\n", i,
                     InterfaceMenuText(f.description, f.serial).c_str(),
                     f.serial.empty() ? "(unknown)" : f.serial.c_str(), InterfaceId(f.serial));
    }
    const std::string hint = driver.lastFailureHint();
    if (!hint.empty())
        std::fprintf(out, "  %s\n", hint.c_str());
}

void printDmxDevices(std::FILE* out) {
    auto driver = makeLibftdiDriver();
    printDmxDevices(out, *driver);
}

}  // namespace tarvolin::cli
