// tarvolin-cli devices: the sound cards with their recording inputs and the USB-DMX512
// interfaces this machine offers, or the Art-Net nodes on its networks.
#include <cstdio>
#include <memory>

#include "cli_args.h"
#include "cli_devices_artnet.h"
#include "cli_devices_dmx.h"
#include "cli_devices_sound.h"
#include "commands.h"
#include "platform/clock.h"
#include "platform/fakes/virtual_ftdi_device.h"

namespace tarvolin::cli {

namespace {

constexpr const char* kDevicesUsage =
    "usage: tarvolin-cli devices [--virtual-dmx N]\n"
    "       tarvolin-cli devices --discover-artnet HOST|broadcast[:PORT] [--broadcast]\n"
    "                            [--listen MS]\n"
    "\n"
    "Lists the sound cards with their recording inputs and the USB-DMX512 interfaces, or the\n"
    "Art-Net nodes that answer a poll, each output port with the --artnet value for it.\n"
    "\n"
    "  --virtual-dmx N  list N virtual interfaces instead of the USB ones\n"
    "  --discover-artnet HOST|broadcast[:PORT]  poll one node, or with \"broadcast\" every\n"
    "                   node on the local networks (255.255.255.255)\n"
    "  --broadcast      allow HOST to be a network's broadcast address, e.g. 10.0.0.255\n"
    "  --listen MS      how long to wait for answers, 1..30000 (default 3000)\n";

}  // namespace

int commandDevices(const Args& args) {
    // Options in the first set take a value, those in the second are plain flags.
    CliArgs cli({"--virtual-dmx", "--discover-artnet", "--listen"}, {"--help", "--broadcast"});
    if (!cli.parse(args)) {
        std::fprintf(stderr, "tarvolin-cli devices: %s (try --help)\n", cli.error().c_str());
        return kExitUsage;
    }
    if (cli.has("--help")) {
        std::fputs(kDevicesUsage, stdout);
        return kExitOk;
    }
    // Discovery is a mode of its own. Each path through this branch returns, so the sound and DMX
    // lists are not printed and --virtual-dmx is not looked at.
    if (auto target = cli.value("--discover-artnet")) {
        ArtNetDiscoveryRequest request;
        // Set before the target is read, because readArtNetDiscoveryTarget receives the request
        // with this flag already in it.
        request.broadcast = cli.has("--broadcast");
        int listen = 3000;
        // Without --listen the variable keeps its 3000. Both ends of the range are allowed: 1 and
        // 30000 pass, 0 and 30001 are refused.
        if (!cli.intValue("--listen", listen) || listen < 1 || listen > 30000) {
            std::fprintf(stderr, "tarvolin-cli devices: --listen takes 1 to 30000 ms\n");
            return kExitUsage;
        }
        request.listen = std::chrono::milliseconds(listen);
        if (std::string why = readArtNetDiscoveryTarget(*target, request); !why.empty()) {
            std::fprintf(stderr, "tarvolin-cli devices: --discover-artnet: %s\n", why.c_str());
            return kExitUsage;
        }
        // A discovery that reports false gives kExitFailure, which scripts can tell from the
        // kExitUsage of a bad argument.
        return printArtNetNodes(stdout, stderr, request) ? kExitOk : kExitFailure;
    }
    // Reached only without --discover-artnet, where these two options would have no effect; they
    // are refused instead of being silently ignored.
    if (cli.has("--listen") || cli.has("--broadcast")) {
        std::fprintf(stderr,
                     "tarvolin-cli devices: --listen and --broadcast go with "
                     "--discover-artnet\n");
        return kExitUsage;
    }
    int virtualCount = 0;
    // Checked before the first list is printed, so a bad number leaves standard output empty. The
    // default 0 means no virtual interfaces, so --virtual-dmx 0 gives the same lists as leaving
    // the option out.
    if (!cli.intValue("--virtual-dmx", virtualCount) || virtualCount < 0 || virtualCount > 20) {
        std::fprintf(stderr, "tarvolin-cli devices: --virtual-dmx takes 0 to 20\n");
        return kExitUsage;
    }
    printSoundDevices(stdout);
    if (virtualCount > 0) {
        // The bus replaces the USB interfaces for this one listing and is gone at the end of the
        // block, so printDmxDevices must be finished with it when it returns.
        VirtualFtdiBus bus(realClock(), virtualCount);
        printDmxDevices(stdout, bus);
    } else {
        printDmxDevices(stdout);
    }
    return kExitOk;
}

}  // namespace tarvolin::cli
