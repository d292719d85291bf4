// A network output's sending failures reach its log from the outputs' own thread, never from the
// cycle's: a log may allocate, write a file and wait. A socket that could not be opened is opened
// again there too, never by the cycle.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dmx/network_output.h"
#include "dmx/network_packets.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

// Drives NetworkOutputs through stub senders instead of real sockets, with the test's own thread
// playing the cycle. One stub opens at once and returns whatever error the test has set, so
// failures can be switched on and off between frames. The other refuses to open a set number of
// times and records its calls. Both tests note the thread id at the point of interest, a logged
// line or an opening, and compare it with their own. Results come from another thread, so they are
// polled for up to five seconds and shared under a mutex.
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

// The id is taken inside the log callback, so it names the thread that ran the log, not the one
// whose send failed.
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
        // Counts once more after the deadline, so a line that arrived during the last sleep still
        // passes.
        return count() >= n;
    };
    // Declared after failWith, mutex and lines, so it is destroyed before them: the sender and the
    // log callback it holds refer to all three.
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
    // A hundred failing frames must give a single line, which the exact size check below proves.
    for (int i = 0; i < 100; ++i)
        outputs.send(frame);
    // The failure has to be logged before the error is cleared, or the recovery could overtake it
    // and leave nothing to report.
    ASSERT_TRUE(waitFor(1));
    failWith = 0;
    outputs.send(frame);
    ASSERT_TRUE(waitFor(2));
    outputs.stop();
    // Held to the end of the test, so count() and waitFor() must not be called from here on: they
    // lock the same mutex, which is not recursive.
    std::lock_guard lock(mutex);
    ASSERT_EQ(lines.size(), 2u) << "once per failure and once when it ends";
    EXPECT_EQ(
        lines[0].text,
        "Art-Net 127.0.0.1 universe 1: sending failed (Network is unreachable); still trying");
    EXPECT_EQ(lines[1].text, "Art-Net 127.0.0.1 universe 1: sending again");
    for (const Line& line : lines)
        EXPECT_NE(line.thread, std::this_thread::get_id()) << line.text;
}

// Refuses to open its socket the first `refusals` times; records on which threads it was opened
// and what it sent.
class StubbornSender final : public UdpSender {
public:
    explicit StubbornSender(int refusals) : refusals_(refusals) {}
    std::string open() override {
        std::lock_guard lock(mutex_);
        // Noted before the refusal is decided, so refused attempts are counted too.
        openedOn.push_back(std::this_thread::get_id());
        // With refusals_ at 2 the first two calls see 2 and 1 and are refused; the third sees 0
        // and opens.
        if (refusals_-- > 0)
            return "Too many open files";
        open_ = true;
        return "";
    }
    int send(const UdpEndpoint&, const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(mutex_);
        // Frames offered before the socket is open are not recorded, so the first entry of sent is
        // the first frame after a successful open.
        if (!open_)
            return EBADF;
        sent.emplace_back(data, data + size);
        return 0;
    }
    void close() override {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    std::vector<std::thread::id> opens() {
        std::lock_guard lock(mutex_);
        return openedOn;
    }
    std::vector<std::vector<std::uint8_t>> packets() {
        std::lock_guard lock(mutex_);
        return sent;
    }

private:
    // Guards all the fields below, since the outputs' thread opens the socket while the test's
    // thread sends and reads the records.
    std::mutex mutex_;
    int refusals_;
    bool open_ = false;
    std::vector<std::thread::id> openedOn;
    std::vector<std::vector<std::uint8_t>> sent;
};

TEST(NetworkOutputReports, ASocketThatFailedToOpenIsOpenedAgainOffTheCycle) {
    NetworkOutputs outputs;
    NetworkOutputConfig config;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.1/1", config), "");
    auto owned = std::make_unique<StubbornSender>(2);
    // Taken before ownership moves away; moving the pointer leaves the object where it is, so this
    // stays valid as long as outputs keeps the sender.
    StubbornSender& sender = *owned;
    // The refused opening is returned as an error, yet the output is kept: the same sender is
    // opened again and sends later on.
    EXPECT_NE(outputs.add(config, nullptr, std::move(owned)), "");
    outputs.startLookups(10ms, 10ms);
    DmxUniverse frame{};
    for (int i = 0; i < kDmxChannels; ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7);
    // This thread stands for the cycle, sending every frame until the socket is there.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (sender.packets().empty() && std::chrono::steady_clock::now() < end) {
        outputs.send(frame);
        std::this_thread::sleep_for(1ms);
    }
    outputs.stop();
    const auto opens = sender.opens();
    ASSERT_EQ(opens.size(), 3u) << "set-up, one refused retry, the one that worked";
    // Starts at 1 because the first opening happened inside add(), on this very thread.
    for (std::size_t i = 1; i < opens.size(); ++i)
        EXPECT_NE(opens[i], std::this_thread::get_id()) << "the cycle opened the socket";
    const auto packets = sender.packets();
    ASSERT_FALSE(packets.empty());
    ArtDmxPacket expected{};
    const std::size_t size = BuildArtDmx(expected, ArtNetAddress{1}, 1, frame.data(), 512);
    // Only the first `size` bytes of the buffer belong to the packet, so the rest of the array is
    // left out of the comparison.
    EXPECT_EQ(packets.front(),
              std::vector<std::uint8_t>(expected.begin(), expected.begin() + size));
}

}  // namespace
}  // namespace tarvolin
