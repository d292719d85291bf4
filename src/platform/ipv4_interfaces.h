// The machine's network interfaces with an IPv4 address, for choosing where to receive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin {

struct Ipv4Interface {
    std::string name;           // "lo", "eth0", …
    std::uint32_t address = 0;  // host order
};

// In the system's order, the loopback interface included. Any thread; asks the system each time.
std::vector<Ipv4Interface> ListIpv4Interfaces();

}  // namespace tarvolin
