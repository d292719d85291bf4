// An edit of the network output list while the show runs rebuilds the whole list: the sACN
// streams that stay in it must go on for their receivers, and only one that left the list is
// ended (a receiver drops an ended source at once, so an edit elsewhere would blink its lights).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "dmx/live_network_outputs.h"
#include "platform/udp_socket.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kSacnSequence = 111;  // the framing layer's sequence number
constexpr std::size_t kSacnOptions = 112;   // and its options byte
constexpr std::uint8_t kStreamTerminated = 0x40;

NetworkOutputConfig sacnTo(const UdpSocket& receiver, int universe) {
    NetworkOutputConfig config;
    EXPECT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn,
                                         "127.0.0.1:" + std::to_string(receiver.localPort()) + "/" +
                                             std::to_string(universe),
                                         config),
              "");
    return config;
}

// The bytes at `at` of the packets waiting at `receiver`, the first awaited up to `wait`.
std::vector<std::uint8_t> drain(UdpSocket& receiver, std::chrono::milliseconds wait,
                                std::size_t at = kSacnOptions) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[700];
    UdpEndpoint from;
    while (receiver.receive(buffer, sizeof buffer, from, wait) > static_cast<long>(kSacnOptions)) {
        bytes.push_back(buffer[at]);
        wait = 0ms;
    }
    return bytes;
}

TEST(LiveNetworkStreams, AnEditEndsOnlyTheStreamsThatLeftTheList) {
    UdpSocket stays, leaves;
    ASSERT_EQ(stays.open(0, false), "");
    ASSERT_EQ(leaves.open(0, false), "");
    NetworkOutputHandover handover;
    LiveNetworkOutputs live(handover);
    live.start({sacnTo(stays, 7), sacnTo(leaves, 8)});
    const DmxUniverse frame{};
    handover.send(frame);
    ASSERT_EQ(drain(stays, 1s).size(), 1u);
    ASSERT_EQ(drain(leaves, 1s).size(), 1u);

    live.apply({sacnTo(stays, 7)});
    // The cycle sends on until the set it gave back was stopped: the stream that left is ended.
    const auto ended = [](const std::vector<std::uint8_t>& options) {
        int n = 0;
        for (std::uint8_t o : options)
            n += (o & kStreamTerminated) != 0 ? 1 : 0;
        return n;
    };
    int leftEnded = 0;
    int stayedEnded = 0;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (leftEnded == 0 && std::chrono::steady_clock::now() < end) {
        handover.send(frame);
        std::this_thread::sleep_for(2ms);
        leftEnded += ended(drain(leaves, 0ms));
        stayedEnded += ended(drain(stays, 0ms));
    }
    EXPECT_EQ(leftEnded, 3) << "the stream that left the list is ended";
    stayedEnded += ended(drain(stays, 50ms));
    EXPECT_EQ(stayedEnded, 0) << "the stream that stays was ended";
}

// A receiver discards packets that seem older than the last it had: the stream's sequence goes on
// across the edit instead of starting again.
TEST(LiveNetworkStreams, AStreamThatStaysKeepsCounting) {
    UdpSocket stays, added;
    ASSERT_EQ(stays.open(0, false), "");
    ASSERT_EQ(added.open(0, false), "");
    NetworkOutputHandover handover;
    LiveNetworkOutputs live(handover);
    live.start({sacnTo(stays, 7)});
    const DmxUniverse frame{};
    for (int i = 0; i < 30; ++i) {
        handover.send(frame);
        ASSERT_EQ(drain(stays, 1s, kSacnSequence).size(), 1u);
    }
    handover.send(frame);
    const std::vector<std::uint8_t> before = drain(stays, 1s, kSacnSequence);
    ASSERT_EQ(before.size(), 1u);

    const std::uint64_t handed = live.handedOver();
    live.apply({sacnTo(stays, 7), sacnTo(added, 9)});
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (live.handedOver() == handed && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(live.handedOver(), handed);
    // The send that takes the new set is the first to reach the added receiver.
    std::uint8_t sequence = before.back();
    for (int i = 0; i < 200 && drain(added, 0ms).empty(); ++i) {
        handover.send(frame);
        const std::vector<std::uint8_t> got = drain(stays, 1s, kSacnSequence);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], static_cast<std::uint8_t>(sequence + 1)) << "send " << i;
        sequence = got[0];
    }
}

}  // namespace
}  // namespace tarvolin
