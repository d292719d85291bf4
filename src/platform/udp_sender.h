// Sending UDP datagrams without ever waiting: the network DMX outputs send from the cycle thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvolin {

struct UdpEndpoint {
    std::uint32_t address = 0;  // IPv4, host byte order
    std::uint16_t port = 0;
};

// Resolves "192.168.1.50", "localhost" or a host name to an IPv4 address. May wait for the
// name service: call it when an output is set up, never from the cycle. "" on success, else why
// not.
std::string ResolveIpv4(const std::string& host, std::uint32_t& address);
std::string FormatIpv4(std::uint32_t address);
// True when `host` is written as an IPv4 address, so there is nothing to look up.
bool IsIpv4Literal(const std::string& host);

// The index of the network interface `name` ("eth0"); "" on success, else why not.
std::string FindInterfaceIndex(const std::string& name, unsigned& index);

struct Ipv4Interface {
    std::string name;
    std::uint32_t address = 0;    // host order
    std::uint32_t broadcast = 0;  // 0 when the interface has none (loopback, point-to-point)
    std::uint32_t netmask = 0;    // host order
    bool up = false;
    bool multicast = false;  // the interface can send multicast
};
// The machine's interfaces with an IPv4 address, in the system's order.
std::vector<Ipv4Interface> ListIpv4Interfaces();

// A name service as ResolveIpv4 is one; tests give their own.
using ResolveIpv4Fn = std::function<std::string(const std::string& host, std::uint32_t& address)>;

class UdpSender {
public:
    virtual ~UdpSender() = default;
    // Prepares the socket; "" on success, else the system's error text. Setup thread.
    virtual std::string open() = 0;
    // Sends one datagram without blocking. Returns 0, or the errno of a failed send (a full
    // socket buffer counts as a failure: that frame is dropped). Cycle thread.
    virtual int send(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) = 0;
    virtual void close() = 0;
    // After open: multicast leaves through interface `index` instead of the system's choice.
    // "" on success, else the system's error text.
    virtual std::string setMulticastInterface(unsigned index) {
        (void)index;
        return "";
    }
};

// A non-blocking IPv4 datagram socket with broadcast allowed and multicast kept to the local
// network (TTL 1).
class PosixUdpSender final : public UdpSender {
public:
    ~PosixUdpSender() override { close(); }
    std::string open() override;
    int send(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) override;
    void close() override;
    std::string setMulticastInterface(unsigned index) override;

private:
    int fd_ = -1;
};

}  // namespace tarvolin
