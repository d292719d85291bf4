// The senders OSC commands are taken from by default: the network of the chosen interface, or of
// every interface. Runs in a network namespace of its own, where the test adds two networks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/osc_settings.h"

namespace tarvolin {
namespace {

// Set only for the child run that the test starts of its own binary; finding it set is what stops
// that child from starting another one.
constexpr const char* kInNamespace = "TARVOLIN_OSC_SENDERS_NETNS";

void networksOfTheInterfaces() {
    ASSERT_EQ(std::system("ip link set lo up && ip link add tvl7 type veth peer name tvl8 && "
                          "ip addr add 10.77.0.1/24 dev tvl7 && ip addr add 192.168.77.1/16 dev "
                          "tvl8 && ip link set tvl7 up && ip link set tvl8 up"),
              0);
    struct Case {
        const char* interfaceName;
        // IPv4 addresses as numbers with the first octet highest: 0x0A4D0005 is 10.77.0.5.
        std::vector<std::uint32_t> allowed;
        std::vector<std::uint32_t> refused;
    };
    const std::vector<Case> cases = {
        {"tvl7", {0x0A4D0005, 0x0A4D00FE}, {0x0A4D0105, 0xC0A84D05, 0x7F000001}},
        {"tvl8", {0xC0A84D05, 0xC0A80101}, {0xC0A90101, 0x0A4D0005}},
        {kOscEveryInterface, {0x0A4D0005, 0xC0A80101, 0x7F000001}, {0x08080808, 0x0A4E0001}},
        {"", {0x7F000001, 0x7F000002}, {0x0A4D0005, 0xC0A84D05}},
    };
    for (const Case& c : cases) {
        SenderFilter filter;
        ASSERT_EQ(OscAllowedSenders(c.interfaceName, "", filter), "") << c.interfaceName;
        for (std::uint32_t a : c.allowed)
            EXPECT_TRUE(filter.allows(a)) << "'" << c.interfaceName << "' " << std::hex << a;
        for (std::uint32_t a : c.refused)
            EXPECT_FALSE(filter.allows(a)) << "'" << c.interfaceName << "' " << std::hex << a;
    }
    // An interface that does not exist yields an error text and leaves the filter without ranges.
    SenderFilter none;
    EXPECT_NE(OscAllowedSenders("tvl9", "", none), "");
    EXPECT_TRUE(none.ranges().empty());
}

TEST(OscSendersByInterface, EachInterfaceLetsInItsOwnNetwork) {
    if (std::getenv(kInNamespace)) {
        networksOfTheInterfaces();
        return;
    }
    if (geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "a private network namespace needs root and unshare";
    // Resolved here because inside the command /proc/self/exe would name the program that opens
    // it, not this test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The child's exit status carries its result: a failed check there makes it nonzero.
    EXPECT_EQ(std::system((std::string("unshare -n env ") + kInNamespace + "=1 " + self +
                           " --gtest_filter=OscSendersByInterface.EachInterfaceLetsInItsOwnNetwork")
                              .c_str()),
              0)
        << "the namespace run failed (its output is above)";
}

}  // namespace
}  // namespace tarvolin
