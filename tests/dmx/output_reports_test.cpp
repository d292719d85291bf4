// A network output's sending failures reach its log from the outputs' own thread, never from the
// cycle's: a log may allocate, write a file and wait.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dmx/network_output.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

class FailingSender final : public UdpSender {
public:
    explicit FailingSender(std::atomic<int>& failWith) : failWith_(failWith) {}
    std::string open() override { return ""; }
    int send(const UdpEndpoint&, const std::uint8_t*, std::size_t) override {
        return failWith_.load();
    }
    void close() override {}

private:
    std::atomic<int>& failWith_;
};

struct Line {
    std::string text;
    std::thread::id thread;
};

TEST(NetworkOutputReports, TheCycleLeavesItsSendingFailuresToTheOutputsThread) {
    std::atomic<int> failWith{0};
    std::mutex mutex;
    std::vector<Line> lines;
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return lines.size();
    };
    const auto waitFor = [&](std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (count() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return count() >= n;
    };
    NetworkOutputs outputs;
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.1/1", config), "");
    ASSERT_EQ(outputs.add(
                  config,
                  [&](const std::string& text) {
                      std::lock_guard lock(mutex);
                      lines.push_back({text, std::this_thread::get_id()});
                  },
                  std::make_unique<FailingSender>(failWith)),
              "");
    outputs.startLookups(10ms, 10ms);
    const DmxUniverse frame{};
    // This thread stands for the cycle.
    failWith = ENETUNREACH;
    for (int i = 0; i < 100; ++i)
        outputs.send(frame);
    ASSERT_TRUE(waitFor(1));
    failWith = 0;
    outputs.send(frame);
    ASSERT_TRUE(waitFor(2));
    outputs.stop();
    std::lock_guard lock(mutex);
    ASSERT_EQ(lines.size(), 2u) << "once per failure and once when it ends";
    EXPECT_EQ(
        lines[0].text,
        "Art-Net 127.0.0.1 universe 1: sending failed (Network is unreachable); still trying");
    EXPECT_EQ(lines[1].text, "Art-Net 127.0.0.1 universe 1: sending again");
    for (const Line& line : lines)
        EXPECT_NE(line.thread, std::this_thread::get_id()) << line.text;
}

}  // namespace
}  // namespace tarvolin
