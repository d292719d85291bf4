/*
 * Wraps one IPv4 datagram socket: open() creates and binds it, send() and receive() use it, and
 * close() gives it back. The descriptor in fd_ is the only state; -1 marks a closed socket, which
 * each method checks for. Addresses and ports are in host byte order for callers and are swapped
 * right at the system calls.
 */
#include "platform/udp_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvolin {

std::string UdpSocket::open(std::uint16_t port, bool broadcast, int* error, std::uint32_t address) {
    close();
    const auto fail = [&] {
        // Saved first, because the system call inside close() may overwrite errno.
        const int e = errno;
        if (error)
            *error = e;
        close();
        return std::string(std::strerror(e));
    };
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail();
    const int yes = 1;
    if (broadcast && setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0)
        return fail();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(address);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return fail();
    if (error)
        *error = 0;
    return "";
}

// Asks the system, since after open() with port 0 only it knows which port was picked. 0 means
// closed or failed.
std::uint16_t UdpSocket::localPort() const {
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

int UdpSocket::send(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0)
        return EBADF;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(to.port);
    addr.sin_addr.s_addr = htonl(to.address);
    const ssize_t sent = ::sendto(fd_, data, size, MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // A short count does not set errno, so it is reported as EMSGSIZE.
    return sent == static_cast<ssize_t>(size) ? 0 : (sent < 0 ? errno : EMSGSIZE);
}

long UdpSocket::receive(std::uint8_t* buffer, std::size_t capacity, UdpEndpoint& from,
                        std::chrono::milliseconds timeout) {
    if (fd_ < 0)
        return -1;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, timeout.count())));
    // A signal that interrupts the wait counts as a timeout, so 0 can come back early.
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return 0;
    if (ready < 0)
        return -1;
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    // MSG_DONTWAIT keeps this from blocking beyond the timeout when the datagram poll() announced
    // is gone, for example discarded for a bad checksum.
    const ssize_t got = ::recvfrom(fd_, buffer, capacity, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&addr), &length);
    if (got < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    from.address = ntohl(addr.sin_addr.s_addr);
    from.port = ntohs(addr.sin_port);
    return got;
}

void UdpSocket::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace tarvolin
