/*
 * Sends IPv4 datagrams from a non-blocking socket and converts between address text and numbers.
 * Addresses stay in host byte order in UdpEndpoint and are turned to network order when send()
 * builds the socket address. open() must succeed before send(), which otherwise returns EBADF.
 */
#include "platform/udp_sender.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvolin {

std::string ResolveIpv4(const std::string& host, std::uint32_t& address) {
    in_addr numeric{};
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
        address = ntohl(numeric.s_addr);
        return "";
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found)
        return gai_strerror(rc);
    // The AF_INET hint makes this cast valid; only the first address found is used.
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

std::string PosixUdpSender::open() {
    // Reopening first releases the earlier descriptor, which would otherwise leak.
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return std::strerror(errno);
    const int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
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
    // With a full socket buffer this fails at once with EAGAIN, and the caller gets that errno.
    const ssize_t sent = ::sendto(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    return sent == static_cast<ssize_t>(size) ? 0 : (sent < 0 ? errno : EMSGSIZE);
}

void PosixUdpSender::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace tarvolin
