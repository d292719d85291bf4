#include <gtest/gtest.h>

#include "dmx/lpt_output.h"
#include "platform/adapters/ppdev_port.h"

#include <unistd.h>

namespace tarvolin {
namespace {

TEST(PpdevPort, AddressesMapToTheirDevices) {
    EXPECT_EQ(PpdevNodeFor("/dev", 0x378), "/dev/parport0");
    EXPECT_EQ(PpdevNodeFor("/dev", 0x278), "/dev/parport1");
    EXPECT_EQ(PpdevNodeFor("/dev", 0x3BC), "");
}

// Without a port device (and without the right to direct port access) the lights stay dark and
// nothing fails.
TEST(PpdevPort, AMissingPortLeavesTheLightsDark) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may reach the I/O ports directly";
    auto opener = makePpdevPortOpener("/nonexistent");
    EXPECT_EQ(opener->open(0x378), nullptr);
    LptOutput lpt(*opener);
    lpt.SelectLptPort(0x378);
    EXPECT_FALSE(lpt.lptActive());
    DmxUniverse frame{};
    frame.fill(255);
    lpt.WriteLptLights(frame);
    lpt.CloseLpt();
}

}  // namespace
}  // namespace tarvolin
