/*
 * Turns the target typed by the user into a discovery request and prints what the poll brings
 * back. The reader fills in the address and port, and the printer hands the request to
 * DiscoverArtNetNodes. The node list goes to `out` while errors and notes go to `err`, so
 * redirected output holds just the list.
 */
#include "cli_devices_artnet.h"

#include <charconv>

#include "platform/udp_sender.h"

namespace tarvolin::cli {

std::string readArtNetDiscoveryTarget(const std::string& text, ArtNetDiscoveryRequest& request) {
    std::string host = text;
    std::uint16_t port = kArtNetPort;
    // The first colon splits the text: "node1:7000" gives host "node1" and port 7000, while
    // "node1" alone keeps the Art-Net port.
    if (const auto colon = text.find(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string number = text.substr(colon + 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The number must be used up to its end: "70x" stops at the x and fails, and "70000"
        // parses but is out of range.
        if (number.empty() || ec != std::errc{} || end != number.data() + number.size() ||
            value < 1 || value > 65535)
            return "the port must be 1..65535 in '" + text + "' (write HOST[:PORT] or broadcast)";
        port = static_cast<std::uint16_t>(value);
    }
    if (host.empty())
        return "no address in '" + text + "' (write HOST[:PORT] or broadcast)";
    std::uint32_t address = 0;
    if (host == "broadcast") {
        address = 0xFFFFFFFF;
        // The flag is set here but not cleared for a named host, which leaves it as the caller had
        // it. The error returns all come before any change to the request.
        request.broadcast = true;
    } else if (std::string why = ResolveIpv4(host, address); !why.empty()) {
        return "cannot find the address of '" + text + "': " + why;
    }
    request.address = address;
    request.port = port;
    return "";
}

bool printArtNetNodes(std::FILE* out, std::FILE* err, const ArtNetDiscoveryRequest& request) {
    const ArtNetDiscovery found = DiscoverArtNetNodes(request);
    // An error ends the listing before its heading is printed, whereas a note is printed and the
    // listing goes on.
    if (!found.error.empty()) {
        std::fprintf(err, "tarvolin-cli devices: %s\n", found.error.c_str());
        return false;
    }
    if (!found.note.empty())
        std::fprintf(err, "tarvolin-cli devices: %s\n", found.note.c_str());
    std::fprintf(out, "Art-Net nodes answering at %s (%lld ms):\n",
                 FormatIpv4(request.address).c_str(),
                 static_cast<long long>(request.listen.count()));
    if (found.nodes.empty())
        std::fputs("  none\n", out);
    for (const ArtNetNode& node : found.nodes) {
        std::fprintf(out, "  %s\n", DescribeArtNetNode(node).c_str());
        for (const ArtNetNodePort& port : node.ports) {
            // Ports that cannot output get no line, as there is nothing to send to them. The index
            // counts from 0 but is shown from 1.
            if (port.canOutput)
                std::fprintf(out, "    port %d: --artnet %s/%s\n", port.index + 1,
                             FormatIpv4(node.address).c_str(),
                             FormatNetSubUni(port.outputAddress).c_str());
        }
    }
    return true;
}

}  // namespace tarvolin::cli
