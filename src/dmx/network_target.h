// How a network receiver is written on the command line and in the settings file:
//
//   HOST[/UNIVERSE]          10.0.0.5/3, stage-node/0.0.3, multicast/7
//   HOST:PORT/UNIVERSE       10.0.0.5:6455/3, [fe80::1]:5568/1
//   HOST:UNIVERSE            the form of earlier versions (and of kept settings lines): with no
//                            "/", the number after the colon is the universe, never a port
//
// An Art-Net universe is a 15-bit port-address (0..32767) or Net.Sub.Uni ("1.2.3": net 0..127,
// sub-net 0..15, universe 0..15); an sACN universe is 1..63999. A host with colons (IPv6) must be
// in brackets, so "127.0.0.1:6454:1" is refused instead of being read as a host name.
//
// An OLA output has no receiver to write: it sends to a universe of the local OLA daemon, written
// as its number alone ("1"), 0..2147483647 as the daemon numbers them.
#pragma once

#include <cstdint>
#include <string>

namespace tarvolin {

enum class NetworkProtocol { ArtNet, Sacn, Ola };

// "Art-Net", "sACN", "OLA".
const char* NetworkProtocolName(NetworkProtocol protocol);

struct NetworkTarget {
    std::string host;        // without brackets
    std::uint16_t port = 0;  // 0: the protocol's own
    int universe = 0;
    bool bracketed = false;  // the host was written as "[...]"
};

// "" on success, else what is wrong, with `text` quoted. `out` is left alone on failure.
std::string ParseNetworkTarget(NetworkProtocol protocol, const std::string& text,
                               NetworkTarget& out);

// The universe as written after the "/": "3" or, for Art-Net, "0.0.3"; an OLA universe as
// written alone. "" on success.
std::string ParseNetworkUniverse(NetworkProtocol protocol, const std::string& text, int& universe);

}  // namespace tarvolin
