/*
 * Sends UDP datagrams over IPv4 without blocking, and resolves, formats and lists the addresses
 * they use. Addresses are held in host order and converted only at the system calls. The sender
 * owns one socket, which open() creates afresh and close() releases. Functions that return text
 * give an empty string on success, while send() returns 0 or an errno value.
 */
#include "platform/udp_sender.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvolin {

std::string ResolveIpv4(const std::string& host, std::uint32_t& address) {
    in_addr numeric{};
    // A dotted address is taken as it stands, so only real names cost a lookup, which may block on
    // the name service.
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
        address = ntohl(numeric.s_addr);
        return "";
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid; the first
    // address found is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found)
        return gai_strerror(rc);
    address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return "";
}

bool IsIpv4Literal(const std::string& host) {
    in_addr numeric{};
    return inet_pton(AF_INET, host.c_str(), &numeric) == 1;
}

std::string FormatIpv4(std::uint32_t address) {
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string FindInterfaceIndex(const std::string& name, unsigned& index) {
    index = if_nametoindex(name.c_str());
    return index != 0 ? "" : "no network interface '" + name + "'";
}

// An interface with two IPv4 addresses appears twice, because getifaddrs reports one entry per
// address. The list is empty when the query fails.
std::vector<Ipv4Interface> ListIpv4Interfaces() {
    std::vector<Ipv4Interface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so the pointer is tested before the
        // family.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        Ipv4Interface entry;
        entry.name = i->ifa_name;
        entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        // On a point-to-point link the same field holds the peer's address, so the flag decides
        // whether it is a broadcast address.
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
            entry.broadcast =
                ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
        if (i->ifa_netmask)
            entry.netmask =
                ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        entry.up = (i->ifa_flags & IFF_UP) != 0;
        entry.multicast = (i->ifa_flags & IFF_MULTICAST) != 0;
        found.push_back(std::move(entry));
    }
    freeifaddrs(list);
    return found;
}

// Applies to the current socket only, so it has to follow open() and be repeated after each
// reopening.
std::string PosixUdpSender::setMulticastInterface(unsigned index) {
    ip_mreqn request{};
    request.imr_ifindex = static_cast<int>(index);
    if (setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) != 0)
        return std::strerror(errno);
    return "";
}

std::string PosixUdpSender::open() {
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return std::strerror(errno);
    const int yes = 1;
    // Without this option the kernel refuses sends to a broadcast address with EACCES.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    // A TTL of 1 keeps multicast datagrams on the local network, since routers do not forward
    // them.
    const unsigned char ttl = 1;
    setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    return "";
}

int PosixUdpSender::send(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0)
        return EBADF;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(to.port);
    addr.sin_addr.s_addr = htonl(to.address);
    // When the socket's buffer is full this returns EAGAIN at once, so the datagram is dropped
    // unless the caller sends it again.
    const ssize_t sent = ::sendto(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    return sent == static_cast<ssize_t>(size) ? 0 : (sent < 0 ? errno : EMSGSIZE);
}

void PosixUdpSender::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Marks the socket as gone, so a second close() does nothing and send() answers EBADF.
    fd_ = -1;
}

}  // namespace tarvolin
