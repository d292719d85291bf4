/*
 * Sends one ArtPoll and gathers the answers into a list with one entry per address and bind index,
 * sorted, and also turns a node into one line of text. A failure to open the socket or to send
 * ends the call at once with `error` set and no nodes, while a failure during receiving only sets
 * `note` and keeps the nodes heard so far. BuildArtPoll and ParseArtPollReply own the packet
 * layout; here lie the waiting, the fallback port and the merging.
 */
#include "dmx/artnet_discovery.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/udp_socket.h"

namespace tarvolin {

namespace {

// Short slices of waiting, so a cancel is seen soon.
constexpr std::chrono::milliseconds kSlice{100};
// Room beyond offset 211, the last byte ParseArtPollReply looks at.
constexpr std::size_t kLargestReply = 1024;

}  // namespace

ArtNetDiscovery DiscoverArtNetNodes(const ArtNetDiscoveryRequest& request,
                                    const std::atomic<bool>* cancel) {
    ArtNetDiscovery result;
    UdpSocket socket;
    int error = 0;
    std::string why = socket.open(request.listenPort, request.broadcast, &error);
    // Only a port already in use earns a second try, on a port the system picks; other failures
    // keep their text in `why` and end the call below.
    if (!why.empty() && request.listenPort != 0 && error == EADDRINUSE) {
        result.note = "port " + std::to_string(request.listenPort) +
                      " is used by another program: nodes that answer only there are not heard";
        why = socket.open(0, request.broadcast, &error);
    }
    if (!why.empty()) {
        result.error = "cannot open a network socket: " + why;
        return result;
    }
    ArtPollPacket poll{};
    const std::size_t size = BuildArtPoll(poll);
    if (const int e = socket.send({request.address, request.port}, poll.data(), size); e != 0) {
        result.error = "cannot send ArtPoll to " + FormatIpv4(request.address) + ": " +
                       std::strerror(e) +
                       (e == EACCES && !request.broadcast ? " (a broadcast address?)" : "");
        return result;
    }
    // A fixed deadline on the steady clock: replies do not extend it, and setting the system time
    // does not move it.
    const auto end = std::chrono::steady_clock::now() + request.listen;
    std::uint8_t buffer[kLargestReply];
    while (!(cancel && cancel->load(std::memory_order_acquire))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        UdpEndpoint from;
        // With 40 ms left the wait is 40 ms, not a whole slice, so the deadline is kept.
        const long got = socket.receive(buffer, sizeof buffer, from, std::min(left, kSlice));
        if (got < 0) {
            result.note = std::string("receiving stopped: ") + std::strerror(errno);
            break;
        }
        ArtNetNode node;
        if (got == 0 || !ParseArtPollReply(buffer, static_cast<std::size_t>(got), node))
            continue;
        // Must come before the search below, which uses the address as part of its key.
        if (node.address == 0)
            node.address = from.address;
        // A node that answers twice (to a broadcast and a unicast poll) is listed once.
        auto same = std::find_if(result.nodes.begin(), result.nodes.end(), [&](const auto& n) {
            // The address alone would merge the replies of a node with more than four ports, which
            // differ only in bind index.
            return n.address == node.address && n.bindIndex == node.bindIndex;
        });
        if (same != result.nodes.end())
            *same = std::move(node);
        else
            result.nodes.push_back(std::move(node));
    }
    std::sort(result.nodes.begin(), result.nodes.end(), [](const auto& a, const auto& b) {
        return a.address != b.address ? a.address < b.address : a.bindIndex < b.bindIndex;
    });
    return result;
}

std::string DescribeArtNetNode(const ArtNetNode& node) {
    std::string s = FormatIpv4(node.address) + " '" + node.shortName + "'";
    if (!node.longName.empty() && node.longName != node.shortName)
        s += " (" + node.longName + ")";
    std::string ports;
    // A port that works both ways gives two entries, "out" first.
    for (const ArtNetNodePort& p : node.ports) {
        if (p.canOutput)
            ports += (ports.empty() ? "" : ", ") + std::string("out ") +
                     FormatNetSubUni(p.outputAddress);
        if (p.canInput)
            ports +=
                (ports.empty() ? "" : ", ") + std::string("in ") + FormatNetSubUni(p.inputAddress);
    }
    return s + ": " + (ports.empty() ? "no DMX512 ports" : ports);
}

}  // namespace tarvolin
