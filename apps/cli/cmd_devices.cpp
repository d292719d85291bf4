// tarvolin-cli devices: the sound cards with their recording inputs and the USB-DMX512
// interfaces this machine offers.
#include <cstdio>
#include <memory>

#include "cli_args.h"
#include "cli_devices_dmx.h"
#include "cli_devices_sound.h"
#include "commands.h"
#include "platform/clock.h"
#include "platform/fakes/virtual_ftdi_device.h"

namespace tarvolin::cli {

namespace {

constexpr const char* kDevicesUsage =
    "usage: tarvolin-cli devices [--virtual-dmx N]\n"
    "\n"
    "Lists the sound cards with their recording inputs and the USB-DMX512 interfaces.\n"
    "\n"
    "  --virtual-dmx N  list N virtual interfaces instead of the USB ones\n";

}  // namespace

int commandDevices(const Args& args) {
    CliArgs cli({"--virtual-dmx"}, {"--help"});
    if (!cli.parse(args)) {
        std::fprintf(stderr, "tarvolin-cli devices: %s (try --help)\n", cli.error().c_str());
        return kExitUsage;
    }
    if (cli.has("--help")) {
        std::fputs(kDevicesUsage, stdout);
        return kExitOk;
    }
    int virtualCount = 0;
    if (!cli.intValue("--virtual-dmx", virtualCount) || virtualCount < 0 || virtualCount > 20) {
        std::fprintf(stderr, "tarvolin-cli devices: --virtual-dmx takes 0 to 20\n");
        return kExitUsage;
    }
    printSoundDevices(stdout);
    if (virtualCount > 0) {
        VirtualFtdiBus bus(realClock(), virtualCount);
        printDmxDevices(stdout, bus);
    } else {
        printDmxDevices(stdout);
    }
    return kExitOk;
}

}  // namespace tarvolin::cli
