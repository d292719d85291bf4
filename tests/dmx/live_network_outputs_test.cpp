// The network outputs edited while the show runs: a new list reaches the cycle's next send by
// hand-over, an unfinished name lookup never holds the cycle or the other outputs back, and the
// listing says what each output is doing.
#include "dmx/live_network_outputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/held_names.h"
#include "platform/udp_socket.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;
using tarvolin::testing::HeldNames;

template <typename Pred>
bool eventually(Pred done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

NetworkOutputConfig artNet(const std::string& target, int first = 1, int count = 512) {
    NetworkOutputConfig config;
    EXPECT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, target, config), "") << target;
    config.firstChannel = first;
    config.channelCount = count;
    return config;
}

class LiveNetworkOutputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(receiver.open(0, false), "");
        target = "127.0.0.1:" + std::to_string(receiver.localPort());
    }
    void TearDown() override { names.release(); }

    // One send of the cycle, and the datagram it brought (empty when none came).
    std::vector<std::uint8_t> sendAndReceive(const DmxUniverse& frame,
                                             std::chrono::milliseconds wait = 2s) {
        handover.send(frame);
        std::uint8_t buffer[600];
        UdpEndpoint from;
        const long got = receiver.receive(buffer, sizeof buffer, from, wait);
        return got > 0 ? std::vector<std::uint8_t>(buffer, buffer + got)
                       : std::vector<std::uint8_t>{};
    }
    bool applied(std::vector<NetworkOutputConfig> configs) {
        const std::uint64_t before = live.handedOver();
        live.apply(std::move(configs));
        return eventually([&] { return live.handedOver() > before; });
    }

    UdpSocket receiver;
    std::string target;
    HeldNames names;
    NetworkOutputHandover handover;
    LiveNetworkOutputs live{handover};
};

TEST_F(LiveNetworkOutputsTest, AnAppliedListIsSentToFromTheNextSendAndARemovedOneNoMore) {
    live.start({});
    DmxUniverse frame{};
    frame[9] = 10;
    frame[10] = 11;
    frame[11] = 12;
    ASSERT_TRUE(applied({artNet(target + "/0.1.2", 10, 3)}));
    const std::vector<std::uint8_t> sent = sendAndReceive(frame);
    const std::vector<std::uint8_t> expected = {
        'A', 'r', 't',  '-',  'N', 'e', 't', 0, 0x00, 0x50, 0, 14,  // ID, OpDmx, version 14
        1,   0,   0x12, 0x00, 0,   4,  // sequence, physical, port-address 0.1.2, length 4
        10,  11,  12,   0};            // the window, padded to an even length
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(eventually([&] {
        const auto status = live.status();
        return status.size() == 1 && status[0].state == NetworkOutputStatus::State::Sending &&
               status[0].text == "Sending to 127.0.0.1";
    }));

    ASSERT_TRUE(applied({}));
    EXPECT_TRUE(sendAndReceive(frame, 20ms).empty());
    EXPECT_TRUE(live.status().empty());
}

TEST_F(LiveNetworkOutputsTest, ANameBeingLookedUpHoldsNeitherTheCycleNorTheOtherOutputs) {
    live.setResolver([this](const std::string& host, std::uint32_t& address) {
        return names.resolve(host, address);
    });
    live.start({});
    ASSERT_TRUE(applied({artNet("no-such-node.invalid/1"), artNet(target + "/2", 1, 2)}));
    DmxUniverse frame{};
    frame[0] = 200;
    const std::vector<std::uint8_t> sent = sendAndReceive(frame);
    ASSERT_EQ(sent.size(), 20u) << "the address is sent to while the name is looked up";
    EXPECT_EQ(sent[18], 200);
    EXPECT_TRUE(eventually([&] {
        const auto status = live.status();
        return status.size() == 2 && status[0].text == "Looking up 'no-such-node.invalid'...";
    }));

    names.release();
    EXPECT_TRUE(eventually([&] {
        const auto status = live.status();
        return status.size() == 2 && status[0].state == NetworkOutputStatus::State::Failing &&
               status[0].text ==
                   "cannot find the address of 'no-such-node.invalid': Name or service not known; "
                   "trying again";
    })) << live.status()[0].text;
    std::lock_guard lock(names.mutex);
    ASSERT_FALSE(names.askedOn.empty());
    for (std::thread::id id : names.askedOn)
        EXPECT_NE(id, std::this_thread::get_id());
}

// Each sACN output sends with its own priority; one without takes the machine's.
TEST_F(LiveNetworkOutputsTest, SacnOutputsSendWithTheirOwnPriority) {
    SacnSource source;
    source.priority = 90;
    live.setSacnSource(source);
    live.start({});
    NetworkOutputConfig own, machine;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, target + "/7", own), "");
    own.priority = 150;
    ASSERT_EQ(NetworkOutputConfig::Parse(NetworkProtocol::Sacn, target + "/8", machine), "");
    ASSERT_TRUE(applied({own, machine}));
    handover.send(DmxUniverse{});
    for (auto [universe, priority] : {std::pair{7, 150}, std::pair{8, 90}}) {
        std::uint8_t buffer[700];
        UdpEndpoint from;
        ASSERT_EQ(receiver.receive(buffer, sizeof buffer, from, 2s), 638);
        EXPECT_EQ(buffer[113] << 8 | buffer[114], universe);
        EXPECT_EQ(buffer[108], priority) << "universe " << universe;
    }
}

// The cycle gives a set back only into an empty slot: while the last one given back was not
// collected, it keeps its set and takes the offer a send later.
TEST(NetworkOutputHandover, AnOfferWaitsWhileTheSetGivenBackWasNotCollected) {
    NetworkOutputHandover handover;
    auto first = std::make_unique<NetworkOutputs>();
    NetworkOutputs* firstSet = first.get();
    handover.install(std::move(first));
    const DmxUniverse frame{};

    auto second = std::make_unique<NetworkOutputs>();
    NetworkOutputs* secondSet = second.get();
    EXPECT_EQ(handover.offer(std::move(second)), nullptr);
    handover.send(frame);
    EXPECT_TRUE(handover.offerTaken());
    EXPECT_EQ(handover.current(), secondSet);

    auto third = std::make_unique<NetworkOutputs>();
    NetworkOutputs* thirdSet = third.get();
    EXPECT_EQ(handover.offer(std::move(third)), nullptr);
    handover.send(frame);
    EXPECT_EQ(handover.current(), secondSet) << "the slot still holds the first set";
    EXPECT_FALSE(handover.offerTaken());
    EXPECT_EQ(handover.takeRetired().get(), firstSet);
    handover.send(frame);
    EXPECT_EQ(handover.current(), thirdSet);
    EXPECT_EQ(handover.takeRetired().get(), secondSet);

    // An offer the cycle never took comes back to the one who offers the next.
    auto fourth = std::make_unique<NetworkOutputs>();
    NetworkOutputs* fourthSet = fourth.get();
    handover.offer(std::move(fourth));
    EXPECT_EQ(handover.offer(std::make_unique<NetworkOutputs>()).get(), fourthSet);
}

}  // namespace
}  // namespace tarvolin
