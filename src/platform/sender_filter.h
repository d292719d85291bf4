// Which senders a receiving socket takes datagrams from: IPv4 ranges (an address and a netmask).
// A receiver that listens beyond this machine must not obey anyone who can reach its port, so
// every datagram's sender is checked before anything reads the datagram.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvolin {

struct Ipv4Range {
    std::uint32_t network = 0;  // host order, already masked
    std::uint32_t mask = 0;     // host order; 0xFFFFFFFF: one address

    bool operator==(const Ipv4Range&) const = default;
};

class SenderFilter {
public:
    void add(std::uint32_t address, std::uint32_t mask) {
        ranges_.push_back({address & mask, mask});
    }
    // True when `address` (host order) lies in one of the ranges; an empty filter allows no one.
    bool allows(std::uint32_t address) const;
    const std::vector<Ipv4Range>& ranges() const { return ranges_; }

private:
    std::vector<Ipv4Range> ranges_;
};

// Addresses ("192.168.1.20") and CIDR ranges ("192.168.1.0/24"), separated by commas or spaces,
// added to `filter`. "" on success, else what is wrong, with the wrong entry quoted; nothing is
// added then.
std::string ParseSenderRanges(const std::string& text, SenderFilter& filter);

}  // namespace tarvolin
