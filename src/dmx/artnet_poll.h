// Finding Art-Net nodes: the ArtPoll a controller sends and the ArtPollReply each node answers
// with (its name, address and the port-addresses of up to four ports per reply). Pure builders
// and readers; the exchange itself is in artnet_discovery.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dmx/network_packets.h"

namespace tarvolin {

inline constexpr std::size_t kArtPollSize = 14;
using ArtPollPacket = std::array<std::uint8_t, kArtPollSize>;

// An ArtPoll that asks each node for one ArtPollReply (no replies on later changes, no
// diagnostics). Returns its size.
std::size_t BuildArtPoll(ArtPollPacket& packet);

struct ArtNetNodePort {
    int index = 0;           // 0..3 within its reply
    bool canOutput = false;  // the node sends this port-address out as DMX512
    bool canInput = false;   // the node sends DMX512 it receives to the network
    ArtNetAddress outputAddress;
    ArtNetAddress inputAddress;
};

struct ArtNetNode {
    std::uint32_t address = 0;  // as the node gives it, host order (the sender's when it gives 0)
    std::string shortName;
    std::string longName;
    std::string report;
    int bindIndex = 0;  // a node with more than four ports answers once per group of four
    std::vector<ArtNetNodePort> ports;
};

// Reads an ArtPollReply; false when `data` is not one (another opcode, too short).
bool ParseArtPollReply(const std::uint8_t* data, std::size_t size, ArtNetNode& out);

// "1.2.3" for port-address 0x123: Net.Sub.Uni as ParseNetworkUniverse reads it.
std::string FormatNetSubUni(ArtNetAddress address);

}  // namespace tarvolin
