// The senders an OSC receiver takes commands from, as written in "Accept from:".
#include "platform/sender_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvolin {
namespace {

TEST(SenderFilter, AddressesAndRangesAsWritten) {
    struct Case {
        std::string text;
        bool parses;
        std::vector<std::uint32_t> allowed;
        std::vector<std::uint32_t> refused;
    };
    const std::vector<Case> cases = {
        {"192.168.1.20", true, {0xC0A80114}, {0xC0A80115, 0x7F000001}},
        {"192.168.1.0/24", true, {0xC0A80100, 0xC0A801FF}, {0xC0A80200, 0xC0A700FF}},
        {"192.168.1.77/24", true, {0xC0A80101}, {0xC0A80001}},  // host bits do not matter
        {"10.0.0.0/8, 172.16.0.1", true, {0x0AFFFFFF, 0xAC100001}, {0xAC100002}},
        {" 10.1.2.3 ,10.1.2.4\t", true, {0x0A010203, 0x0A010204}, {0x0A010205}},
        {"0.0.0.0/0", true, {0x01020304, 0xFFFFFFFF}, {}},
        {"127.0.0.2/32", true, {0x7F000002}, {0x7F000001}},
        {"", true, {}, {0x7F000001}},  // nothing written lets no one in
        {"10.0.0.0/33", false, {}, {}},
        {"10.0.0.0/", false, {}, {}},
        {"10.0.0/8", false, {}, {}},
        {"256.0.0.1", false, {}, {}},
        {"tablet.local", false, {}, {}},
        {"10.0.0.1/-1", false, {}, {}},
        {"10.0.0.1, nonsense", false, {}, {}},
    };
    for (const Case& c : cases) {
        SenderFilter filter;
        const std::string error = ParseSenderRanges(c.text, filter);
        EXPECT_EQ(error.empty(), c.parses) << "'" << c.text << "': " << error;
        if (!c.parses) {
            EXPECT_TRUE(filter.ranges().empty()) << "'" << c.text << "': half a list";
            continue;
        }
        for (std::uint32_t a : c.allowed)
            EXPECT_TRUE(filter.allows(a)) << "'" << c.text << "' " << std::hex << a;
        for (std::uint32_t a : c.refused)
            EXPECT_FALSE(filter.allows(a)) << "'" << c.text << "' " << std::hex << a;
    }
}

}  // namespace
}  // namespace tarvolin
