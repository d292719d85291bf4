// The two network DMX protocols lighting nodes and consoles speak: Art-Net's ArtDmx packet and
// the ANSI E1.31 (sACN) data packet. Pure builders into fixed buffers, so the cycle can send every
// frame without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvolin {

inline constexpr std::uint16_t kArtNetPort = 6454;
inline constexpr std::uint16_t kSacnPort = 5568;

inline constexpr std::size_t kArtDmxHeader = 18;
inline constexpr std::size_t kArtDmxMaxSize = kArtDmxHeader + 512;
using ArtDmxPacket = std::array<std::uint8_t, kArtDmxMaxSize>;

// Port-address of an Art-Net universe: net 0..127, sub-net 0..15, universe 0..15, or the flat
// 15-bit number (net << 8 | sub-net << 4 | universe).
struct ArtNetAddress {
    std::uint16_t portAddress = 0;
    int net() const { return (portAddress >> 8) & 0x7F; }
    int subNet() const { return (portAddress >> 4) & 0x0F; }
    int universe() const { return portAddress & 0x0F; }
};

// Builds an ArtDmx packet for `count` channels (rounded up to an even length of at least 2, as
// the protocol requires; the padding slot is 0) and returns its size. `sequence` 1..255 lets
// receivers reorder; 0 switches reordering off.
std::size_t BuildArtDmx(ArtDmxPacket& packet, ArtNetAddress address, std::uint8_t sequence,
                        const std::uint8_t* channels, std::size_t count);

inline constexpr std::size_t kSacnHeader = 126;  // up to and including the start code
inline constexpr std::size_t kSacnMaxSize = kSacnHeader + 512;
using SacnPacket = std::array<std::uint8_t, kSacnMaxSize>;
using SacnCid = std::array<std::uint8_t, 16>;

struct SacnSource {
    SacnCid cid{};
    std::string_view sourceName = "Tarvolin";  // cut to 63 bytes
    std::uint8_t priority = 100;               // 0..200
};

// Builds an E1.31 data packet for universe 1..63999 with start code 0 and returns its size.
// `terminated` marks the last packets of a stream that stops.
std::size_t BuildSacnData(SacnPacket& packet, const SacnSource& source, std::uint16_t universe,
                          std::uint8_t sequence, bool terminated, const std::uint8_t* channels,
                          std::size_t count);

// The multicast group of an sACN universe: 239.255.<hi>.<lo>, as a host-order IPv4 address.
std::uint32_t SacnMulticastGroup(std::uint16_t universe);

}  // namespace tarvolin
