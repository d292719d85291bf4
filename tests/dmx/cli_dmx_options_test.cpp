/*
 * Checks how the DMX options of a command line become settings and how those settings open a
 * session of interfaces. The parsing helper runs both reading stages, so an error may come from
 * either one. The session tests run on a manual clock, which lets the trace file be compared with
 * exact times.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli_dmx_options.h"
#include "dmx/support/dmx_test_support.h"
#include "platform/manual_clock.h"

namespace tarvolin::cli {
namespace {

// Returns false with the argument parser's message when that stage fails, otherwise the verdict of
// the option reader. The name sets must be filled before CliArgs is built from them.
bool parse(const std::vector<std::string>& args, DmxCliOptions& options, std::string& error) {
    std::set<std::string> values, flags;
    addDmxOptionNames(values, flags);
    CliArgs cli(values, flags);
    if (!cli.parse(args)) {
        error = cli.error();
        return false;
    }
    return readDmxOptions(cli, options, error);
}

TEST(DmxCliOptions, ReadsAndChecksTheOptions) {
    DmxCliOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--virtual-dmx", "2", "--out2", "--dmx-trace", "t.txt"}, o, error));
    EXPECT_EQ(o.virtualCount, 2);
    EXPECT_TRUE(o.out2);
    EXPECT_EQ(o.tracePath, "t.txt");
    // The same object is read again without arguments, so the 2 and the true left by the first
    // call must give way to the defaults.
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_EQ(o.virtualCount, 0);
    EXPECT_FALSE(o.out2);
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--virtual-dmx", "-1"}, {"--virtual-dmx", "21"}, {"--virtual-dmx", "two"}}) {
        SCOPED_TRACE(bad[1]);
        // Without this, the message left by the previous bad value would satisfy the check for a
        // message below.
        error.clear();
        EXPECT_FALSE(parse(bad, o, error));
        EXPECT_FALSE(error.empty());
    }
}

std::string tempPath(const char* name) {
    return ::testing::TempDir() + name;
}

TEST(DmxCliOptions, VirtualInterfacesServeBothOutputsAndTraceInEngineTime) {
    ManualClock clock;
    clock.setAdvanceOnSleep(true);
    test::RecordingSink sink;
    DmxCliOptions o;
    o.virtualCount = 2;
    o.out2 = true;
    o.tracePath = tempPath("dmx_cli_trace.txt");
    std::string error;
    auto session = OpenDmxForCli(o, clock, &sink, false, error);
    ASSERT_NE(session, nullptr) << error;
    EXPECT_TRUE(error.empty()) << error;
    UsbDmxInterface& usb = session->usb();
    EXPECT_EQ(usb.interfaceEnabled.load(), 2);
    EXPECT_EQ(usb.out1Index.load(), 0);
    EXPECT_EQ(usb.out2Index.load(), 1);
    EXPECT_TRUE(usb.out2Running.load());
    // The trace counts microseconds, so 5,000,000,000 ns shows as 5000000, while the calls made
    // during opening stay at 0.
    clock.setNanoseconds(5'000'000'000);
    DmxUniverse frame{};
    frame[0] = 0x42;
    usb.SendFrame256(frame);
    // Closing comes before reading because the close line is itself expected in the file.
    session->close();

    std::ifstream in(o.tracePath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string trace = text.str();
    EXPECT_NE(trace.find("0 VDMX0001 open 0\n"), std::string::npos);
    EXPECT_NE(trace.find("0 VDMX0002 open 1\n"), std::string::npos);
    EXPECT_NE(trace.find("5000000 VDMX0001 write 1 00\n"), std::string::npos);
    EXPECT_NE(trace.find("5000000 VDMX0001 write 256 42"), std::string::npos);
    EXPECT_NE(trace.find("5000000 VDMX0002 write 256 42"), std::string::npos);
    EXPECT_NE(trace.find("VDMX0002 close\n"), std::string::npos);
    std::remove(o.tracePath.c_str());
}

TEST(DmxCliOptions, OptionsThatCannotBeServedAreRefused) {
    ManualClock clock;
    clock.setAdvanceOnSleep(true);
    std::string error;
    DmxCliOptions o;
    o.virtualCount = 1;
    o.out2 = true;
    EXPECT_EQ(OpenDmxForCli(o, clock, nullptr, false, error), nullptr);
    EXPECT_NE(error.find("--out2"), std::string::npos);
    // With OUT 2 off, one interface is enough, which leaves the trace path as the reason for the
    // second refusal.
    o.out2 = false;
    o.tracePath = "/nonexistent-dir/trace.txt";
    EXPECT_EQ(OpenDmxForCli(o, clock, nullptr, false, error), nullptr);
    EXPECT_NE(error.find("/nonexistent-dir/trace.txt"), std::string::npos);
}

TEST(DmxCliOptions, WithoutInterfacesOutputStaysOff) {
    ManualClock clock;
    std::string error;
    auto session = OpenDmxForCli(DmxCliOptions{}, clock, nullptr, false, error);
    // Having no interfaces is not an error: the session exists with its output off, and null is
    // left for options that are refused.
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->usb().usbOutputEnabled());
    EXPECT_TRUE(error.empty());
    session->usb().SendFrame512(DmxUniverse{});  // harmless
}

}  // namespace
}  // namespace tarvolin::cli
