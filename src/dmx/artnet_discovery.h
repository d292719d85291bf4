// Asks the Art-Net nodes at an address (one node, or every node of a network through its
// broadcast address) who they are: sends ArtPoll and collects the ArtPollReplies for a bounded
// time. It waits for the whole time: call it from a worker thread, never from the cycle.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dmx/artnet_poll.h"

namespace tarvolin {

struct ArtNetDiscoveryRequest {
    std::uint32_t address = 0x7F000001;  // host order; a node, or a broadcast address
    std::uint16_t port = kArtNetPort;
    bool broadcast = false;                  // must be set to poll a broadcast address
    std::chrono::milliseconds listen{3000};  // nodes answer within 3 s
    // Nodes answer to the Art-Net port of the asking machine, so the replies are awaited there;
    // when another program holds it, on a free port (only nodes that answer the poll's source
    // port are heard then, and `note` says so). 0: a free port at once.
    std::uint16_t listenPort = kArtNetPort;
};

struct ArtNetDiscovery {
    std::vector<ArtNetNode> nodes;  // one per node and bind index, ordered by address
    std::string error;              // the poll could not be sent
    std::string note;               // it was sent, but not everything may be heard
};

// `cancel` (optional) ends the wait early.
ArtNetDiscovery DiscoverArtNetNodes(const ArtNetDiscoveryRequest& request,
                                    const std::atomic<bool>* cancel = nullptr);

// "10.0.0.5 'Stage left' (Stage left node): out 0.0.1, in 0.0.2" for a listing.
std::string DescribeArtNetNode(const ArtNetNode& node);

}  // namespace tarvolin
