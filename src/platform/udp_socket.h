// A datagram socket that both sends and waits for answers, for exchanges such as Art-Net's node
// discovery. receive() waits: use it on a worker thread, never on the cycle.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/udp_sender.h"

namespace tarvolin {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() { close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to `port` (0: any free port) on `address` (IPv4, host order; 0: every interface);
    // `broadcast` allows sending to broadcast addresses. "" on success, else the system's error
    // text; `error` gets the errno.
    std::string open(std::uint16_t port, bool broadcast, int* error = nullptr,
                     std::uint32_t address = 0);
    std::uint16_t localPort() const;
    // 0, or the errno of a failed send.
    int send(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size);
    // Waits up to `timeout` for one datagram: its size (0 after the timeout), or -1 on an error.
    long receive(std::uint8_t* buffer, std::size_t capacity, UdpEndpoint& from,
                 std::chrono::milliseconds timeout);
    void close();

private:
    int fd_ = -1;
};

}  // namespace tarvolin
