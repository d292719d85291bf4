/*
 * Copies the IPv4 entries out of the system's getifaddrs list; a failed query yields an empty
 * result.
 */
#include "platform/ipv4_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace tarvolin {

std::vector<Ipv4Interface> ListIpv4Interfaces() {
    std::vector<Ipv4Interface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // An entry may carry no address, so the pointer is tested before the family.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || i->ifa_name == nullptr)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        out.push_back(Ipv4Interface{i->ifa_name, ntohl(in->sin_addr.s_addr)});
    }
    // The names were copied into strings, so nothing in `out` points into the list.
    freeifaddrs(list);
    return out;
}

}  // namespace tarvolin
