// One UDP datagram to a port on 127.0.0.1, as a remote sender would send it: the tests that check
// who may talk to a receiver send from chosen loopback addresses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace tarvolin::testing {

// From `from` (host order) when it is given, else from whatever the kernel picks. False when the
// socket could not take `from`.
inline bool sendToLoopback(std::uint16_t port, const std::string& bytes, std::uint32_t from = 0) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    if (from != 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return false;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    return true;
}

}  // namespace tarvolin::testing
