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

constexpr std::size_t kSacnOptions = 112;  // the framing layer's options byte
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

// The option bytes of the packets waiting at `receiver`, the first awaited up to `wait`.
std::vector<std::uint8_t> drain(UdpSocket& receiver, std::chrono::milliseconds wait) {
    std::vector<std::uint8_t> options;
    std::uint8_t buffer[700];
    UdpEndpoint from;
    while (receiver.receive(buffer, sizeof buffer, from, wait) > static_cast<long>(kSacnOptions)) {
        options.push_back(buffer[kSacnOptions]);
        wait = 0ms;
    }
    return options;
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

}  // namespace
}  // namespace tarvolin
