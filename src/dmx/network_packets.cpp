#include "dmx/network_packets.h"

#include <algorithm>
#include <cstring>

namespace tarvolin {

namespace {

void put16be(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// E1.31 layers start with 4 bits of flags (0x7) and a 12-bit length counted from that field on.
void putFlagsAndLength(std::uint8_t* p, std::size_t length) {
    put16be(p, static_cast<std::uint16_t>(0x7000 | (length & 0x0FFF)));
}

}  // namespace

std::size_t BuildArtDmx(ArtDmxPacket& packet, ArtNetAddress address, std::uint8_t sequence,
                        const std::uint8_t* channels, std::size_t count) {
    count = std::min<std::size_t>(count, 512);
    std::size_t length = std::max<std::size_t>(2, count + (count & 1));
    std::uint8_t* p = packet.data();
    std::memcpy(p, "Art-Net", 8);  // with its terminating zero
    p[8] = 0x00;                   // OpArtDmx 0x5000, low byte first
    p[9] = 0x50;
    p[10] = 0;  // protocol version 14, high byte first
    p[11] = 14;
    p[12] = sequence;
    p[13] = 0;  // physical input port: not from a physical port
    p[14] = static_cast<std::uint8_t>(address.portAddress & 0xFF);  // sub-net and universe
    p[15] = static_cast<std::uint8_t>((address.portAddress >> 8) & 0x7F);
    put16be(p + 16, static_cast<std::uint16_t>(length));
    if (count)
        std::memcpy(p + kArtDmxHeader, channels, count);
    std::fill(p + kArtDmxHeader + count, p + kArtDmxHeader + length, 0);
    return kArtDmxHeader + length;
}

std::size_t BuildSacnData(SacnPacket& packet, const SacnSource& source, std::uint16_t universe,
                          std::uint8_t sequence, bool terminated, const std::uint8_t* channels,
                          std::size_t count) {
    count = std::min<std::size_t>(count, 512);
    const std::size_t size = kSacnHeader + count;
    std::uint8_t* p = packet.data();
    std::memset(p, 0, kSacnHeader);
    // Root layer
    put16be(p + 0, 0x0010);  // preamble size
    put16be(p + 2, 0x0000);  // post-amble size
    std::memcpy(p + 4, "ASC-E1.17\0\0\0", 12);
    putFlagsAndLength(p + 16, size - 16);
    p[18] = p[19] = p[20] = 0;
    p[21] = 0x04;  // VECTOR_ROOT_E131_DATA
    std::memcpy(p + 22, source.cid.data(), 16);
    // Framing layer
    putFlagsAndLength(p + 38, size - 38);
    p[43] = 0x02;  // VECTOR_E131_DATA_PACKET
    const std::size_t nameLength = std::min<std::size_t>(source.sourceName.size(), 63);
    std::memcpy(p + 44, source.sourceName.data(), nameLength);
    p[108] = std::min<std::uint8_t>(source.priority, 200);
    put16be(p + 109, 0);  // no synchronisation universe
    p[111] = sequence;
    p[112] = terminated ? 0x40 : 0x00;
    put16be(p + 113, universe);
    // DMP layer
    putFlagsAndLength(p + 115, size - 115);
    p[117] = 0x02;             // VECTOR_DMP_SET_PROPERTY
    p[118] = 0xA1;             // address and data type
    put16be(p + 119, 0x0000);  // first property address
    put16be(p + 121, 0x0001);  // address increment
    put16be(p + 123, static_cast<std::uint16_t>(count + 1));
    p[125] = 0x00;  // start code
    if (count)
        std::memcpy(p + kSacnHeader, channels, count);
    return size;
}

std::uint32_t SacnMulticastGroup(std::uint16_t universe) {
    return (239u << 24) | (255u << 16) | (static_cast<std::uint32_t>(universe >> 8) << 8) |
           (universe & 0xFFu);
}

}  // namespace tarvolin
