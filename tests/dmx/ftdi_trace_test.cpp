#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "dmx/ftdi_trace.h"
#include "dmx/support/dmx_test_support.h"
#include "dmx/usb_dmx_interface.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

// Flushes and rewinds because the trace was written through this same handle. A line over 4095
// characters would come back in pieces.
std::vector<std::string> readLines(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::vector<std::string> lines;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        lines.push_back(s);
    }
    return lines;
}

TEST(FtdiTrace, OneLinePerCallWithEngineTimeSerialAndBytes) {
    ManualClock clock;
    clock.setAdvanceOnSleep(true);
    VirtualFtdiBus bus(clock, 2);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    FtdiTrace trace(clock, file);
    TracingFtdiDriver driver(bus, trace);
    {
        UsbDmxInterface usb(driver, clock);
        InterfaceList list;
        ASSERT_EQ(usb.OpenInterfaces(list), 2);
        clock.setNanoseconds(2'000'123'000);
        DmxUniverse frame{};
        frame[0] = 0xAB;
        frame[17] = 0x01;
        frame[18] = 0xFF;
        usb.SendFrame18(frame);
        bus.unit(0).unplug();
        usb.SendFrame512(frame);
        // The reconnection thread's attempt, which fails while the interface is out.
        ASSERT_TRUE(test::eventually([&] { return !usb.out1Reconnecting(); }));
        bus.unit(0).replug();
    }
    const auto lines = readLines(file);
    std::fclose(file);
    ASSERT_GE(lines.size(), 36u);
    const std::vector<std::string> head{
        "0 VDMX0001 open 0",           "0 VDMX0001 reset",           "0 VDMX0001 baud 12",
        "0 VDMX0001 data 8 2 0",       "0 VDMX0001 flow none",       "0 VDMX0001 rts 0",
        "0 VDMX0001 purge 3",          "2000123 VDMX0001 break_on",  "2000123 VDMX0001 break_off",
        "2000123 VDMX0001 write 1 00", "2000123 VDMX0001 write 1 ab"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 11), head);
    EXPECT_EQ(lines[27], "2000123 VDMX0001 write 1 01");  // slot 18
    std::string rest = "2000123 VDMX0001 write 126 ff" + std::string(125 * 2, '0');
    EXPECT_EQ(lines[28], rest);
    // Unplugged: the frame's calls fail, then the reconnection thread closes and opens again.
    EXPECT_EQ(lines[29], "2000123 VDMX0001 break_on failed 4");
    EXPECT_EQ(lines[30], "2000123 VDMX0001 break_off failed 4");
    EXPECT_EQ(lines[31], "2000123 VDMX0001 write 1 00 failed 4");
    EXPECT_EQ(lines[32].substr(0, 30), "2000123 VDMX0001 write 512 ab0");
    EXPECT_EQ(lines[33], "2000123 VDMX0001 reset failed 4");
    EXPECT_EQ(lines[34], "2000123 VDMX0001 close");
    EXPECT_EQ(lines[35], "2000123 VDMX0001 open 0 failed 2");
}

}  // namespace
}  // namespace tarvolin
