// A kept sACN output whose interface is not there when the show starts (a USB network adapter
// plugged in later) is taken once the interface appears, in a show set up as tarvolin-cli run
// and the desktop program set theirs up. Runs in a network namespace of its own, where the test
// may add an interface.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dmx/live_network_outputs.h"
#include "engine/kept_network_outputs.h"
#include "engine/processing_tick.h"
#include "engine/show.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInNamespace = "TARVOLIN_SHOW_INTERFACE_NETNS";

void keptInterfaceAppearsLater() {
    char pattern[] = "/tmp/tarvolin-show-interface-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, "multicast/3", config), "");
    config.interfaceName = "tvl7";
    ASSERT_TRUE(KeepNetworkOutputs(folder, {config}));
    {
        ManualClock clock;
        Show show(clock, folder);
        show.startNetworkOutputs({}, nullptr);
        const auto status = [&] {
            const auto all = show.liveNetworkOutputs().status();
            return all.empty() ? std::string() : all[0].text;
        };
        // The show's own cycle, at its pace, until the listing reads `text`.
        const auto cyclesUntil = [&](const std::string& text) {
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (status() != text) {
                if (std::chrono::steady_clock::now() > end)
                    return false;
                clock.advanceMs(20);
                ProcessingTick(show.state(), show.environment());
                std::this_thread::sleep_for(20ms);
            }
            return true;
        };
        EXPECT_TRUE(cyclesUntil("no network interface 'tvl7'; trying again")) << status();
        ASSERT_EQ(std::system("ip link add tvl7 type veth peer name tvl8 && ip link set tvl8 up && "
                              "ip link set tvl7 up"),
                  0);
        EXPECT_TRUE(cyclesUntil("Sending to 239.255.0.3")) << status();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(ShowNetworkInterface, AKeptOutputTakesItsInterfaceOnceItAppears) {
    if (std::getenv(kInNamespace)) {
        keptInterfaceAppearsLater();
        return;
    }
    if (geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "a private network namespace needs root and unshare";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(std::system(
                  (std::string("unshare -n env ") + kInNamespace + "=1 " + self +
                   " --gtest_filter=ShowNetworkInterface.AKeptOutputTakesItsInterfaceOnceItAppears")
                      .c_str()),
              0)
        << "the namespace run failed (its output is above)";
}

}  // namespace
}  // namespace tarvolin
