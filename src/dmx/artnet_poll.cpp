/*
 * Writes the ArtPoll request and reads an ArtPollReply into an ArtNetNode, both by fixed byte
 * offsets, and formats a port-address as text. Nothing is kept between calls, so the functions
 * depend only on their arguments. The reader checks size and header once at the start, and its
 * later reads rely on that check.
 */
#include "dmx/artnet_poll.h"

#include <algorithm>
#include <cstring>

namespace tarvolin {

namespace {

// The opcode travels low byte first: 0x2000 goes out as 00 20, and the reply's 0x2100 arrives as
// 00 21.
constexpr std::uint8_t kOpPollLow = 0x00, kOpPollHigh = 0x20;
constexpr std::uint8_t kOpPollReplyLow = 0x00, kOpPollReplyHigh = 0x21;

// Offsets in an ArtPollReply.
constexpr std::size_t kReplyAddress = 10;
constexpr std::size_t kReplyNetSwitch = 18;
constexpr std::size_t kReplySubSwitch = 19;
constexpr std::size_t kReplyShortName = 26, kShortNameSize = 18;
constexpr std::size_t kReplyLongName = 44, kLongNameSize = 64;
constexpr std::size_t kReplyReport = 108, kReportSize = 64;
constexpr std::size_t kReplyNumPorts = 172;
constexpr std::size_t kReplyPortTypes = 174;
constexpr std::size_t kReplySwIn = 186;
constexpr std::size_t kReplySwOut = 190;
constexpr std::size_t kReplyBindIndex = 211;
// 194 bytes, up to the last output universe. The bind index lies beyond that, so it needs its own
// size test.
constexpr std::size_t kReplyMinimumSize = kReplySwOut + 4;

// A fixed-size text field, which a node may fill without a terminating zero.
std::string text(const std::uint8_t* field, std::size_t size) {
    const auto* begin = reinterpret_cast<const char*>(field);
    return std::string(begin, strnlen(begin, size));
}

}  // namespace

std::size_t BuildArtPoll(ArtPollPacket& packet) {
    std::uint8_t* p = packet.data();
    // Eight bytes, because the terminating zero of the text is part of the packet's identifier.
    std::memcpy(p, "Art-Net", 8);
    p[8] = kOpPollLow;
    p[9] = kOpPollHigh;
    p[10] = 0;  // protocol version 14, high byte first
    p[11] = 14;
    p[12] = 0;  // flags: one reply now, no diagnostics
    p[13] = 0;  // diagnostics priority
    return kArtPollSize;
}

bool ParseArtPollReply(const std::uint8_t* data, std::size_t size, ArtNetNode& out) {
    // The size is tested first, as the comparisons after it read from `data`.
    if (size < kReplyMinimumSize || std::memcmp(data, "Art-Net", 8) != 0 ||
        data[8] != kOpPollReplyLow || data[9] != kOpPollReplyHigh)
        return false;
    ArtNetNode node;
    // Widened before shifting, since a first byte of 128 or more would reach the sign bit of an
    // int.
    node.address = static_cast<std::uint32_t>(data[kReplyAddress]) << 24 |
                   static_cast<std::uint32_t>(data[kReplyAddress + 1]) << 16 |
                   static_cast<std::uint32_t>(data[kReplyAddress + 2]) << 8 |
                   data[kReplyAddress + 3];
    node.shortName = text(data + kReplyShortName, kShortNameSize);
    node.longName = text(data + kReplyLongName, kLongNameSize);
    node.report = text(data + kReplyReport, kReportSize);
    node.bindIndex = size > kReplyBindIndex ? data[kReplyBindIndex] : 0;
    const int net = data[kReplyNetSwitch] & 0x7F;
    const int sub = data[kReplySubSwitch] & 0x0F;
    // A 16-bit count, high byte first, capped at 4 because the type and universe fields hold four
    // entries each.
    const int ports = std::min(4, data[kReplyNumPorts] << 8 | data[kReplyNumPorts + 1]);
    for (int i = 0; i < ports; ++i) {
        ArtNetNodePort port;
        port.index = i;
        const std::uint8_t type = data[kReplyPortTypes + i];
        port.canOutput = (type & 0x80) != 0;
        port.canInput = (type & 0x40) != 0;
        // Net 1, sub-net 2 and universe 3 give 0x100 | 0x20 | 0x3 = 0x123.
        port.outputAddress.portAddress =
            static_cast<std::uint16_t>(net << 8 | sub << 4 | (data[kReplySwOut + i] & 0x0F));
        port.inputAddress.portAddress =
            static_cast<std::uint16_t>(net << 8 | sub << 4 | (data[kReplySwIn + i] & 0x0F));
        node.ports.push_back(port);
    }
    // `out` is written only here, so a refused packet leaves it untouched.
    out = std::move(node);
    return true;
}

std::string FormatNetSubUni(ArtNetAddress address) {
    return std::to_string(address.net()) + "." + std::to_string(address.subNet()) + "." +
           std::to_string(address.universe());
}

}  // namespace tarvolin
