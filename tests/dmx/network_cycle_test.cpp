// The cycle sends every frame it may send to the network receivers too, with the USB output on or
// off, and nothing from a cycle that came too early.
#include <gtest/gtest.h>

#include <deque>

#include "dmx/network_output_handover.h"
#include "engine/engine_state.h"
#include "engine/processing_tick.h"
#include "engine/production_stages.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

class CapturingSender final : public UdpSender {
public:
    explicit CapturingSender(std::deque<std::vector<std::uint8_t>>* sent) : sent_(sent) {}
    std::string open() override { return ""; }
    int send(const UdpEndpoint&, const std::uint8_t* data, std::size_t size) override {
        sent_->emplace_back(data, data + size);
        return 0;
    }
    void close() override {}

private:
    std::deque<std::vector<std::uint8_t>>* sent_;
};

class NetworkCycleTest : public ::testing::Test {
protected:
    NetworkCycleTest() {
        NetworkOutputConfig art;
        NetworkOutputConfig::Parse(NetworkProtocol::ArtNet, "127.0.0.1:0", art);
        auto network = std::make_unique<NetworkOutputs>();
        network->add(art, nullptr, std::make_unique<CapturingSender>(&sent));
        handover.install(std::move(network));
        ProductionParts parts;
        parts.network = &handover;
        stages = std::make_unique<ProductionStages>(parts);
        env.clock = &clock;
        env.stages = stages.get();
        state.periodMs.store(20);
    }

    // One cycle `ms` after the previous one, with the live scene on the output.
    void tick(double ms) {
        clock.advanceMs(ms);
        ProcessingTick(state, env);
    }

    ManualClock clock;
    NetworkOutputHandover handover;
    std::deque<std::vector<std::uint8_t>> sent;
    std::unique_ptr<ProductionStages> stages;
    CycleEnvironment env;
    EngineState state;
};

TEST_F(NetworkCycleTest, HoldFramesGoToTheReceiverAndEarlyCyclesSendNothing) {
    // A held frame with two channels set: the cycle composes it every time.
    state.holdUniverse[0] = 200;
    state.holdUniverse[511] = 7;
    state.holdState.store(2);
    tick(20);
    tick(20);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][18], 200);      // channel 1
    EXPECT_EQ(sent[1][18 + 511], 7);  // channel 512
    EXPECT_EQ(sent[1][12], 2);        // the second sequence number
    tick(16);                         // 4 ms early: analysed, not sent
    EXPECT_EQ(sent.size(), 2u);
    tick(20);
    EXPECT_EQ(sent.size(), 3u);
}

}  // namespace
}  // namespace tarvolin
