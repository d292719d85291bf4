/*
 * Turns text into IPv4 ranges and tests whether an address falls in one of them. The text is split
 * at separators, and each entry is parsed into a scratch filter that is copied to the caller's
 * only after the last entry has passed. Addresses leave network order as they are parsed, so the
 * masking and comparing work in host order.
 */
#include "platform/sender_filter.h"

#include <arpa/inet.h>

#include <algorithm>

namespace tarvolin {

bool SenderFilter::allows(std::uint32_t address) const {
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [address](const Ipv4Range& r) { return (address & r.mask) == r.network; });
}

namespace {

bool parseEntry(const std::string& entry, SenderFilter& into) {
    const std::size_t slash = entry.find('/');
    const std::string host = entry.substr(0, slash);
    in_addr parsed{};
    // inet_pton takes only the four dotted decimals, unlike inet_aton's short forms.
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    int bits = 32;
    if (slash != std::string::npos) {
        const std::string length = entry.substr(slash + 1);
        // At most two digits get through, so std::stoi can neither throw nor overflow; "/", "/-1"
        // and "/024" are refused here.
        if (length.empty() || length.size() > 2 ||
            !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        bits = std::stoi(length);
        if (bits > 32)
            return false;
    }
    // Shifting a 32-bit value by 32 is undefined, so /0 gets its mask, which matches every
    // address, separately. For /24 the shift is 8, giving 0xFFFFFF00.
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    into.add(ntohl(parsed.s_addr), mask);
    return true;
}

}  // namespace

std::string ParseSenderRanges(const std::string& text, SenderFilter& filter) {
    SenderFilter parsed;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(", \t", at);
        const std::string entry = text.substr(at, end == std::string::npos ? end : end - at);
        if (!entry.empty() && !parseEntry(entry, parsed))
            return "an accepted sender is an IPv4 address or a range such as 192.168.1.0/24, not "
                   "'" +
                   entry + "'";
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    for (const Ipv4Range& r : parsed.ranges())
        filter.add(r.network, r.mask);
    return "";
}

}  // namespace tarvolin
