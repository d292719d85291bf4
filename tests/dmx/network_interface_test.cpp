// sACN multicast through a chosen interface that is not there yet: the output says so and takes
// the interface once it appears (a USB network adapter plugged in later), without a new edit.
// Runs in a network namespace of its own, where the test may add an interface.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dmx/live_network_outputs.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInNamespace = "TARVOLIN_INTERFACE_NETNS";

template <typename Pred>
bool sendUntil(NetworkOutputHandover& handover, Pred done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        handover.send(DmxUniverse{});
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void interfaceAppearsLater() {
    NetworkOutputHandover handover;
    LiveNetworkOutputs live(handover);
    live.start({});
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, "multicast/3", config), "");
    config.interfaceName = "tvl5";
    live.apply({config});
    const auto status = [&] {
        const auto all = live.status();
        return all.empty() ? std::string() : all[0].text;
    };
    EXPECT_TRUE(sendUntil(handover, [&] {
        return status() == "no network interface 'tvl5'; trying again";
    })) << status();
    ASSERT_EQ(std::system("ip link add tvl5 type veth peer name tvl6 && ip link set tvl6 up && ip "
                          "link set tvl5 up"),
              0);
    EXPECT_TRUE(sendUntil(handover, [&] { return status() == "Sending to 239.255.0.3"; }))
        << status();
}

TEST(NetworkInterface, AMissingInterfaceIsTakenOnceItAppears) {
    if (std::getenv(kInNamespace)) {
        interfaceAppearsLater();
        return;
    }
    if (geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "a private network namespace needs root and unshare";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(std::system((std::string("unshare -n env ") + kInNamespace + "=1 " + self +
                           " --gtest_filter=NetworkInterface.AMissingInterfaceIsTakenOnceItAppears")
                              .c_str()),
              0)
        << "the namespace run failed (its output is above)";
}

}  // namespace
}  // namespace tarvolin
