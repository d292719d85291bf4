/*
 * Drives LptOutput against in-memory ports that log what they are sent, so no real parallel port
 * is needed. The opener hands out Port objects, and each one reports its opening, its bytes and
 * its release back to the opener, where the tests read them. The opener is declared before the
 * LptOutput in each test that uses both, because it has to outlive the ports. The mapping from
 * channels to bits is checked separately, straight on the frame.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "dmx/lpt_output.h"

namespace tarvolin {
namespace {

// Ports that record the bytes written to them; addresses in `missing` cannot be opened.
class RecordingPorts final : public ParallelPortOpener {
public:
    class Port final : public ParallelPort {
    public:
        Port(RecordingPorts& owner, std::int32_t address) : owner_(owner), address_(address) {
            ++owner_.held[address_];
        }
        ~Port() override {
            --owner_.held[address_];
            owner_.released.push_back(address_);
        }
        bool writeData(std::uint8_t value) override {
            owner_.written[address_].push_back(value);
            return true;
        }

    private:
        // The destructor still writes through this reference, so the opener must outlive its
        // ports.
        RecordingPorts& owner_;
        std::int32_t address_;
    };

    std::unique_ptr<ParallelPort> open(std::int32_t address) override {
        if (address == missing)
            return nullptr;
        // A port claimed through a second handle waits for the first to let go: on a real port
        // that wait never ends when the first handle is ours.
        if (held[address] > 0)
            ++claimedWhileHeld;
        return std::make_unique<Port>(*this, address);
    }
    // Open handles per address: the Port constructor adds one and its destructor takes one away.
    std::map<std::int32_t, int> held;
    int claimedWhileHeld = 0;

    // The default matches none of the addresses used here, so opening succeeds unless a test sets
    // it.
    std::int32_t missing = -1;
    std::map<std::int32_t, std::vector<std::uint8_t>> written;
    std::vector<std::int32_t> released;
};

using Bytes = std::vector<std::uint8_t>;

// Channel n drives bit n-1 when its value is above 128. In the first row 128 leaves bit 0 clear,
// while channels 2 and 5 give 0x02 + 0x10 = 0x12. Only five channels count, so eight full ones
// still give 0x1F.
TEST(LptLights, ChannelsAbove128SetTheirBits) {
    const struct {
        std::vector<std::pair<int, std::uint8_t>> channels;
        std::uint8_t byte;
    } cases[] = {
        {{{1, 128}, {2, 129}, {5, 255}}, 0x12},
        {{{1, 255}, {2, 255}, {3, 255}, {4, 255}, {5, 255}, {6, 255}, {7, 255}, {8, 255}}, 0x1F},
        {{{6, 255}, {512, 255}}, 0x00},
    };
    for (const auto& c : cases) {
        DmxUniverse frame{};
        for (auto [ch, v] : c.channels)
            frame[ch - 1] = v;
        EXPECT_EQ(LptLightsByte(frame), c.byte);
    }
}

TEST(LptLights, ChoosingThePortAgainReleasesItBeforeClaimingIt) {
    RecordingPorts ports;
    LptOutput lpt(ports);
    lpt.SelectLptPort(kLptFirstPort);
    ASSERT_TRUE(lpt.Command(kLptMenu378));
    ASSERT_TRUE(lpt.Command(kLptMenu278));
    ASSERT_TRUE(lpt.Command(kLptMenu378));
    EXPECT_EQ(ports.claimedWhileHeld, 0);
    EXPECT_EQ(ports.held[kLptFirstPort], 1);
    EXPECT_EQ(ports.held[kLptSecondPort], 0);
    EXPECT_TRUE(lpt.lptActive());
    DmxUniverse frame{};
    frame[0] = 255;
    lpt.WriteLptLights(frame);
    EXPECT_EQ(ports.written[kLptFirstPort].back(), 0x01);
}

TEST(LptLights, PortChoicesMenuAndSwitchOff) {
    RecordingPorts ports;
    LptOutput lpt(ports);
    DmxUniverse frame{};
    frame[0] = 200;
    lpt.WriteLptLights(frame);  // no port yet
    EXPECT_TRUE(ports.written.empty());

    const struct {
        std::int32_t address;
        // 0x3BC has no menu item, so nothing is checked, yet the port is used like the others.
        int checked;
    } cases[] = {{0x378, kLptMenu378}, {0x278, kLptMenu278}, {0x3BC, 0}};
    for (const auto& c : cases) {
        lpt.SelectLptPort(c.address);
        EXPECT_EQ(lpt.checkedItem(), c.checked);
        EXPECT_TRUE(lpt.lptActive());
        EXPECT_EQ(lpt.lptPortSetting, c.address);
        lpt.WriteLptLights(frame);
        lpt.WriteLptLights(frame);  // written every cycle, changed or not
        EXPECT_EQ(ports.written[c.address], (Bytes{0x01, 0x01}));
    }

    // "none" stops writing but leaves the lights as they are.
    EXPECT_TRUE(lpt.Command(kLptMenuNone));
    EXPECT_EQ(lpt.checkedItem(), kLptMenuNone);
    EXPECT_EQ(lpt.lptPortSetting, 0);
    lpt.WriteLptLights(frame);
    lpt.CloseLpt();
    // Still the two bytes from the loop: after "none", closing does not send a zero either.
    EXPECT_EQ(ports.written[0x3BC], (Bytes{0x01, 0x01}));

    // Closing while active switches the lights off once.
    lpt.Command(kLptMenu378);
    lpt.WriteLptLights(frame);
    lpt.CloseLpt();
    // Two bytes come from the loop, one from the write just above and the final 0x00 from closing.
    // Moving on to another port earlier added nothing here.
    EXPECT_EQ(ports.written[0x378], (Bytes{0x01, 0x01, 0x01, 0x00}));
    EXPECT_FALSE(lpt.lptActive());
    lpt.WriteLptLights(frame);
    EXPECT_EQ(ports.written[0x378].size(), 4u);
}

TEST(LptLights, APortThatCannotBeOpenedStaysDark) {
    RecordingPorts ports;
    ports.missing = 0x278;
    LptOutput lpt(ports);
    lpt.SelectLptPort(0x278);
    EXPECT_FALSE(lpt.lptActive());
    // The choice stays checked in the menu even though the port could not be opened.
    EXPECT_EQ(lpt.checkedItem(), kLptMenu278);
    DmxUniverse frame{};
    frame.fill(255);
    lpt.WriteLptLights(frame);
    lpt.CloseLpt();
    EXPECT_TRUE(ports.written.empty());
}

}  // namespace
}  // namespace tarvolin
