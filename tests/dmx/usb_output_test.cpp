#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dmx/interface_menus.h"
#include "dmx/support/dmx_test_support.h"
#include "dmx/usb_dmx_interface.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

using test::callNames;
using test::channels;
using test::numberedFrame;
using test::RecordedMessage;
using test::writes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// Base of the driver tests, with three virtual interfaces unless a derived fixture asks for
// another number. Nothing is open until a test opens it.
class UsbOutput : public ::testing::Test {
protected:
    // Advancing on sleep lets the driver's waits, such as the second after configuration, pass on
    // the manual clock without costing real time.
    explicit UsbOutput(int interfaces = 3) : bus(clock, interfaces), usb(bus, clock, &sink) {
        clock.setAdvanceOnSleep(true);
    }

    // Opens OUT 1 on the first interface and forgets the configuration calls.
    void openOut1() {
        // The result is the number of interfaces found, not the number opened, hence the
        // comparison with the bus size.
        ASSERT_EQ(usb.OpenInterfaces(list), bus.size());
        for (int i = 0; i < bus.size(); ++i)
            bus.unit(i).clearCalls();
    }

    // What the processing cycle does with the driver each tick: send, then log and clear a
    // reported error.
    void tick(OutputMode mode, const DmxUniverse& frame) {
        usb.SendFrame(mode, frame);
        // Taking the error also clears it, so an error set once is logged once even when many
        // ticks follow.
        if (const std::int32_t e = usb.TakeLastError(); e != 0)
            logged.push_back(e);
        // Time moves by the period of the mode just sent, so anything the driver times by the
        // clock sees a realistic cycle.
        clock.advanceMs(OutputModePeriodMs(mode));
    }

    // Members are built in this order and destroyed in reverse. The driver refers to the clock,
    // the bus and the sink, so it must stay declared after them.
    ManualClock clock;
    VirtualFtdiBus bus;
    test::RecordingSink sink;
    UsbDmxInterface usb;
    InterfaceList list;
    std::vector<std::int32_t> logged;
};

TEST_F(UsbOutput, ConfiguresTheDmxLineFormatAndWaitsASecond) {
    std::unique_ptr<FtdiDevice> handle;
    EXPECT_EQ(usb.ConfigureDevice(1, handle), 1);
    const auto calls = bus.unit(1).calls();
    EXPECT_EQ(callNames(calls), (Names{"open", "reset", "baud", "data", "flow", "rts", "purge"}));
    EXPECT_EQ(calls[2].arg, 12);                           // 250 000 baud
    EXPECT_EQ(calls[3].arg, 8 * 100 + 2 * 10 + 0);         // 8 bits, 2 stop bits, no parity
    EXPECT_EQ(calls[5].arg, 0);                            // RTS cleared on outputs
    EXPECT_EQ(calls[6].arg, kFtdiPurgeRx | kFtdiPurgeTx);  // both buffers
    EXPECT_EQ(clock.totalSleptMs(), 1000);
    EXPECT_EQ(usb.deviceCount.load(), 1);
}

// A failed open gives 0 and no handle. Reset, baud, data and flow give -1 to -4 and still hand the
// handle to the caller, who has to release it. Failures of the RTS and purge steps are tolerated
// and the result stays 1.
TEST_F(UsbOutput, ConfigureReportsTheFirstFailingStep) {
    const struct {
        const char* failing;
        std::int32_t result;
    } cases[] = {{"open", 0},  {"reset", -1}, {"baud", -2}, {"data", -3},
                 {"flow", -4}, {"rts", 1},    {"purge", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        bus.unit(0).failCalls(c.failing);
        std::unique_ptr<FtdiDevice> handle;
        EXPECT_EQ(usb.ConfigureDevice(0, handle), c.result);
        EXPECT_EQ(handle != nullptr, c.result != 0);
    }
}

// The four frame layouts: exact calls and bytes on OUT 1 with the default window 1..512.
TEST_F(UsbOutput, EachModeSendsItsFrameLayout) {
    openOut1();
    const DmxUniverse frame = numberedFrame();
    // The 18-channel mode sends the start code, then channels 1 to 18 as single-byte writes, then
    // channels 19 to 144 as one block of 126 bytes, which makes 20 writes in a frame.
    Names ones;
    std::vector<Bytes> oneByteWrites;
    for (int k = 1; k <= 18; ++k) {
        ones.push_back("write");
        oneByteWrites.push_back(Bytes{static_cast<std::uint8_t>(k)});
    }
    Names slow{"break_on", "break_off", "write"};
    slow.insert(slow.end(), ones.begin(), ones.end());
    slow.push_back("write");
    std::vector<Bytes> slowWrites{Bytes{0}};
    slowWrites.insert(slowWrites.end(), oneByteWrites.begin(), oneByteWrites.end());
    slowWrites.push_back(channels(frame, 19, 144));

    // After the data the 256 mode switches the break off once more, the 380 mode leaves it on, and
    // the 512 and 18 modes make no further call. In each mode the start code 0 is a write of its
    // own.
    const struct {
        OutputMode mode;
        Names calls;
        std::vector<Bytes> writes;
    } cases[] = {
        {kOutputMode256,
         {"break_on", "break_off", "write", "write", "break_off"},
         {Bytes{0}, channels(frame, 1, 256)}},
        {kOutputMode380,
         {"break_on", "break_off", "write", "write", "break_on"},
         {Bytes{0}, channels(frame, 1, 380)}},
        {kOutputMode512,
         {"break_on", "break_off", "write", "write"},
         {Bytes{0}, channels(frame, 1, 512)}},
        {kOutputMode18, slow, slowWrites},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Twice, so both frame buffers are used.
        for (int i = 0; i < 2; ++i) {
            bus.unit(0).clearCalls();
            tick(c.mode, frame);
            EXPECT_EQ(callNames(bus.unit(0)), c.calls);
            EXPECT_EQ(writes(bus.unit(0)), c.writes);
        }
    }
    EXPECT_TRUE(sink.posted().empty());
    EXPECT_TRUE(logged.empty());
}

TEST_F(UsbOutput, WindowStartsTheFrameAtItsFirstChannelAndClearsTheTail) {
    openOut1();
    const DmxUniverse frame = numberedFrame();
    tick(kOutputMode512, numberedFrame(7));  // fills both buffers with other values
    tick(kOutputMode512, numberedFrame(7));
    // Channel 100 now goes into the first slot. The window holds 512 - 100 + 1 = 413 channels, and
    // the remaining 99 slots must be zero and not the values left in the buffer by the two frames
    // before.
    usb.SetOutputWindow(1, 100, 512);
    bus.unit(0).clearCalls();
    tick(kOutputMode512, frame);
    const auto w = writes(bus.unit(0));
    ASSERT_EQ(w.size(), 2u);
    ASSERT_EQ(w[1].size(), 512u);
    EXPECT_EQ(Bytes(w[1].begin(), w[1].begin() + 413), channels(frame, 100, 512));
    EXPECT_EQ(Bytes(w[1].begin() + 413, w[1].end()), Bytes(99, 0));
}

// Windows read from a configuration file are not checked before they arrive; none of them may
// read outside the frame.
TEST_F(UsbOutput, OddWindowsNeverReachPastTheFrame) {
    openOut1();
    const DmxUniverse frame = numberedFrame();
    // The head is 13 slots long because 500..512 is 13 channels. The three windows that select
    // nothing must give zeros there.
    const struct {
        std::int32_t first, last;
        Bytes head;                                      // expected first slots
    } cases[] = {{500, 900, channels(frame, 500, 512)},  // limited at channel 512
                 {0, 10, Bytes(13, 0)},                  // starts before channel 1: nothing
                 {600, 700, Bytes(13, 0)},               // starts after channel 512: nothing
                 {20, 10, Bytes(13, 0)}};                // last before first: nothing
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        usb.SetOutputWindow(1, c.first, c.last);
        bus.unit(0).clearCalls();
        tick(kOutputMode512, frame);
        const auto w = writes(bus.unit(0));
        // Even a window that selects nothing still sends a whole frame: the start code and the
        // data block.
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(Bytes(w[1].begin(), w[1].begin() + 13), c.head);
    }
}

// Adds OUT 2 on the second interface, with OUT 1 on the first, which leaves the third as a spare
// to switch to.
class UsbOutputTwo : public UsbOutput {
protected:
    void openBoth() {
        // Both settings come before OpenInterfaces, because that call looks up the id and starts
        // the OUT 2 thread.
        usb.out2Enabled = true;
        usb.out2Id = InterfaceId("VDMX0002");
        ASSERT_EQ(usb.OpenInterfaces(list), 3);
        ASSERT_TRUE(usb.out2Running.load());
        ASSERT_EQ(usb.out2Index.load(), 1);
        for (int i = 0; i < bus.size(); ++i)
            bus.unit(i).clearCalls();
    }
};

TEST_F(UsbOutputTwo, SendsItsOwnWindowAs256SlotsInEveryMode) {
    openBoth();
    usb.SetOutputWindow(2, 257, 512);
    const DmxUniverse frame = numberedFrame();
    const Names perFrame{"break_on", "break_off", "write", "write"};
    for (OutputMode mode : {kOutputMode256, kOutputMode380, kOutputMode512, kOutputMode18}) {
        SCOPED_TRACE(static_cast<int>(mode));
        bus.unit(1).clearCalls();
        tick(mode, frame);
        // The second write is the last call of an OUT 2 frame, so waiting for it makes the log
        // complete to read and lets the next mode clear it without cutting a frame in two.
        ASSERT_TRUE(test::eventually([&] { return bus.unit(1).count("write") == 2; }));
        EXPECT_EQ(callNames(bus.unit(1)), perFrame);
        EXPECT_EQ(writes(bus.unit(1)), (std::vector<Bytes>{Bytes{0}, channels(frame, 257, 512)}));
    }
    // Closing ends the OUT 2 thread, so the checks below look at a state that no longer changes.
    usb.CloseInterfaces();
    EXPECT_FALSE(usb.out2Running.load());
    EXPECT_EQ(usb.threadOverruns(), 0);
    EXPECT_EQ(bus.unit(1).openCount(), 0);
}

// Write errors that do not reach the main window's recovery are still reported once each: the
// 256-slot mode's lost frames while its probe passes, and OUT 2's failing writes and their end.
TEST_F(UsbOutputTwo, WriteErrorsOutsideTheRecoveryAreReportedOncePerFailure) {
    openBoth();
    const DmxUniverse frame = numberedFrame();
    auto reports = [this](FailureKind type) {
        int n = 0;
        for (const RecordedMessage& m : sink.posted())
            n += m.kind == type ? 1 : 0;
        return n;
    };
    auto out2Frames = [this](int frames) {
        return test::eventually([&] { return bus.unit(1).count("write") == 2 * frames; });
    };

    bus.unit(0).failCalls("write");
    for (int i = 0; i < 4; ++i)
        tick(kOutputMode256, frame);
    EXPECT_EQ(reports(FailureKind::UsbOut1WriteFailed), 1);
    EXPECT_EQ(sink.posted().front(),
              (RecordedMessage{FailureKind::UsbOut1WriteFailed, kFtdiIoError}));
    EXPECT_EQ(reports(FailureKind::UsbWriteError), 0) << "the probe passed: no recovery";
    bus.unit(0).failCalls("");
    tick(kOutputMode256, frame);
    bus.unit(0).failCalls("write");
    tick(kOutputMode256, frame);
    EXPECT_EQ(reports(FailureKind::UsbOut1WriteFailed), 2) << "a new failure after a good frame";
    bus.unit(0).failCalls("");

    // The OUT 2 thread has sent the frames it was woken for before the count starts afresh.
    ASSERT_TRUE(test::eventually([&] { return bus.unit(1).count("write") >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bus.unit(1).clearCalls();
    bus.unit(1).failCalls("write");
    for (int i = 1; i <= 3; ++i) {
        tick(kOutputMode380, frame);
        // Each failing frame, then the reconnection it asked for; a frame that came during the
        // reconnection would go to no device.
        ASSERT_TRUE(test::eventually([&] {
            return bus.unit(1).count("write") == 2 * i && bus.unit(1).count("open") == i &&
                   !usb.out2Reconnecting();
        }));
    }
    EXPECT_EQ(reports(FailureKind::UsbOut2WriteFailed), 1);
    bus.unit(1).failCalls("");
    bus.unit(1).clearCalls();
    for (int i = 1; i <= 2; ++i) {
        tick(kOutputMode380, frame);
        ASSERT_TRUE(out2Frames(i));
    }
    ASSERT_TRUE(test::eventually([&] { return reports(FailureKind::UsbOut2WritesAgain) == 1; }));
    EXPECT_EQ(reports(FailureKind::UsbOut2WriteFailed), 1);
    EXPECT_EQ(reports(FailureKind::UsbWriteError), 0);
    usb.CloseInterfaces();
}

// An unplugged OUT 2 interface fails every frame; once it is back OUT 2 opens it again on its own
// (a real interface's old handle stays dead) and its frames flow, each change reported once.
TEST_F(UsbOutputTwo, AnUnpluggedOut2IsOpenedAgainWhenItIsBack) {
    openBoth();
    const DmxUniverse frame = numberedFrame();
    auto reports = [this](FailureKind type) {
        int n = 0;
        for (const RecordedMessage& m : sink.posted())
            n += m.kind == type ? 1 : 0;
        return n;
    };
    bus.unit(1).unplug();
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(1000);  // the next attempt is due
        tick(kOutputMode380, frame);
        ASSERT_TRUE(test::eventually([&] { return bus.unit(1).count("open") > i; }));
    }
    EXPECT_EQ(reports(FailureKind::UsbOut2WriteFailed), 1);
    bus.unit(1).replug();
    bus.unit(1).clearCalls();
    ASSERT_TRUE(test::eventually([&] {
        clock.advanceMs(100);
        tick(kOutputMode380, frame);
        return reports(FailureKind::UsbOut2WritesAgain) == 1;
    }));
    EXPECT_EQ(bus.unit(1).count("open"), 1) << "the interface was opened again";
    EXPECT_EQ(bus.unit(1).openCount(), 1);
    EXPECT_EQ(reports(FailureKind::UsbOut2WriteFailed), 1);
    EXPECT_EQ(reports(FailureKind::UsbWriteError), 0) << "OUT 1 never failed";
    usb.CloseInterfaces();
    EXPECT_EQ(bus.unit(1).openCount(), 0);
}

// OUT 2 changes device from the window thread while the cycle keeps waking its thread: the OUT 2
// lock keeps every frame whole on whichever device it goes to.
TEST_F(UsbOutputTwo, DeviceChangesNeverCutAnOut2Frame) {
    openBoth();
    std::atomic<bool> stop{false};
    std::thread cycle([&] {
        const DmxUniverse frame = numberedFrame();
        while (!stop.load()) {
            // Sends without tick, which would also change the clock and the log of errors from
            // this second thread.
            usb.SendFrame512(frame);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 40; ++i)
        usb.SelectOutputDevice(2, 1 + i % 2);
    stop.store(true);
    cycle.join();
    usb.CloseInterfaces();
    EXPECT_EQ(usb.threadOverruns(), 0);
    const Names frame{"break_on", "break_off", "write", "write"};
    for (int u = 1; u < 3; ++u) {
        SCOPED_TRACE(u);
        const Names names = callNames(bus.unit(u));
        // Each break_on must be followed at once by the rest of its frame. A reset, close or open
        // from a device change among these four calls breaks the match, and a frame cut off at the
        // end of the log fails the length check.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != "break_on")
                continue;
            ASSERT_LE(i + frame.size(), names.size());
            EXPECT_EQ(Names(names.begin() + i, names.begin() + i + frame.size()), frame);
        }
        EXPECT_EQ(bus.unit(u).openCount(), 0);
    }
}

// OUT 2's interface pulled while opening it again hangs, as a libftdi open of a vanished device
// can: OUT 1's frames go on, the Configuration menu's switch to another interface returns while
// the open still hangs, the next frames reach the new interface whole, and the hung attempt that
// ends later closes what it opened instead of putting the old interface back.
TEST_F(UsbOutputTwo, AHangingReconnectionNeitherHoldsTheWindowNorTheCycle) {
    openBoth();
    InterfaceMenus menus(usb, [](OutputMode, int) {});
    menus.Build(list, kOutputMode512);
    usb.SetOutputWindow(2, 257, 512);
    VirtualFtdiUnit& old = bus.unit(1);
    VirtualFtdiUnit& fresh = bus.unit(2);
    old.holdCalls("open");
    old.unplug();
    tick(kOutputMode512, numberedFrame(1));
    ASSERT_TRUE(old.waitUntilHeld(5000));
    for (int i = 2; i <= 4; ++i) {
        bus.unit(0).clearCalls();
        tick(kOutputMode512, numberedFrame(i));
        EXPECT_EQ(writes(bus.unit(0)),
                  (std::vector<Bytes>{Bytes{0}, channels(numberedFrame(i), 1, 512)}));
    }
    EXPECT_TRUE(usb.out2Reconnecting());

    ASSERT_TRUE(menus.Command(34053));
    ASSERT_EQ(old.heldCount(), 1) << "the switch waited for the hung open";
    EXPECT_EQ(usb.out2Index.load(), 2);
    // The OUT 2 thread may still send a frame it was woken for before; the frame of tick `n`
    // comes last, whole.
    const auto frameOnFresh = [&](int n) {
        tick(kOutputMode512, numberedFrame(n));
        const std::vector<Bytes> expected{Bytes{0}, channels(numberedFrame(n), 257, 512)};
        EXPECT_TRUE(test::eventually(
            [&] {
                const std::vector<Bytes> w = writes(fresh);
                return w.size() >= 2 && std::vector<Bytes>(w.end() - 2, w.end()) == expected;
            },
            2000))
            << "tick " << n;
    };
    frameOnFresh(5);
    EXPECT_EQ(old.heldCount(), 1);

    old.replug();
    old.releaseHeldCalls();
    ASSERT_TRUE(test::eventually([&] { return !usb.out2Reconnecting(); }));
    EXPECT_EQ(old.openCount(), 0) << "the attempt closed what it opened";
    old.clearCalls();
    fresh.clearCalls();
    frameOnFresh(6);
    EXPECT_EQ(old.count("write"), 0) << "the old interface was put back";
    EXPECT_EQ(sink.posted(),
              (std::vector<RecordedMessage>{{FailureKind::UsbOut2WriteFailed, kFtdiIoError},
                                            {FailureKind::UsbOut2WritesAgain, 0}}));
    usb.CloseInterfaces();
    EXPECT_EQ(usb.threadOverruns(), 0);
    for (int u = 0; u < bus.size(); ++u)
        EXPECT_EQ(bus.unit(u).openCount(), 0) << u;
}

// Closing while a reconnection's open hangs, on either output: CloseInterfaces gives up on it
// after a time limit instead of hanging with it, and the attempt, once it ends, closes what it
// opened and puts nothing back.
class UsbOutputClosing : public UsbOutputTwo, public ::testing::WithParamInterface<int> {};

TEST_P(UsbOutputClosing, ClosingDoesNotWaitForAHungReconnection) {
    const int output = GetParam();
    VirtualFtdiUnit& unit = bus.unit(output - 1);
    openBoth();
    unit.holdCalls("open");
    unit.unplug();
    tick(kOutputMode512, numberedFrame());
    ASSERT_TRUE(unit.waitUntilHeld(5000));
    usb.CloseInterfaces();
    EXPECT_EQ(unit.heldCount(), 1) << "closing waited for the hung open";
    EXPECT_EQ(usb.threadOverruns(), 1);
    EXPECT_FALSE(usb.out2Running.load());

    unit.replug();
    unit.releaseHeldCalls();
    ASSERT_TRUE(test::eventually(
        [&] { return !(output == 1 ? usb.out1Reconnecting() : usb.out2Reconnecting()); }));
    for (int u = 0; u < bus.size(); ++u)
        EXPECT_EQ(bus.unit(u).openCount(), 0) << u;
    EXPECT_FALSE(usb.out1Open());
    EXPECT_FALSE(usb.out2Open());
}

INSTANTIATE_TEST_SUITE_P(Outputs, UsbOutputClosing, ::testing::Values(1, 2),
                         [](const auto& info) { return "Out" + std::to_string(info.param); });

// No frame was sent after the log was cleared, so the one seen here comes from CloseInterfaces. It
// must be complete before the close call.
TEST_F(UsbOutputTwo, ClosingSendsOneLastFrameAndStopsTheThread) {
    openBoth();
    usb.CloseInterfaces();
    EXPECT_EQ(callNames(bus.unit(1)), (Names{"break_on", "break_off", "write", "write", "close"}));
    EXPECT_EQ(usb.threadOverruns(), 0);
    EXPECT_EQ(usb.deviceCount.load(), 0);
    EXPECT_FALSE(usb.opened.load());
}

// An OUT 2 id that matches no interface leaves OUT 2 off at index -1. OUT 1 differs: with an
// unknown id it falls back to the first device.
TEST_F(UsbOutputTwo, WithoutAnOut2IdOrASecondDeviceNoThreadRuns) {
    usb.out2Enabled = true;
    usb.out2Id = InterfaceId("XX99");
    EXPECT_EQ(usb.OpenInterfaces(list), 3);
    EXPECT_FALSE(usb.out2Running.load());
    EXPECT_EQ(usb.out2Index.load(), -1);
}

// Unplugging OUT 1: one report and one log entry, a reconnection attempt each cycle (the
// reconnection thread's attempt on an unplugged interface fails at once, so each has ended before
// the next cycle), one report and one -555 entry on replug.
TEST_F(UsbOutput, UnplugAndReplugReportOnceAndRetryEachCycle) {
    openOut1();
    const DmxUniverse frame = numberedFrame();
    // The cycle, then the reconnection thread's attempt it asked for, if any.
    const auto tickAndSettle = [&](OutputMode mode) {
        tick(mode, frame);
        ASSERT_TRUE(test::eventually([&] { return !usb.out1Reconnecting(); }));
    };
    for (OutputMode mode : {kOutputMode512, kOutputMode380, kOutputMode18, kOutputMode256}) {
        SCOPED_TRACE(static_cast<int>(mode));
        logged.clear();
        const std::size_t before = sink.posted().size();
        tickAndSettle(mode);
        bus.unit(0).unplug();
        const int opensBefore = bus.unit(0).count("open");
        for (int i = 0; i < 5; ++i)
            tickAndSettle(mode);
        EXPECT_EQ(bus.unit(0).count("open") - opensBefore, 5);  // one attempt per cycle
        EXPECT_FALSE(usb.opened.load());

        bus.unit(0).replug();
        tickAndSettle(mode);
        tickAndSettle(mode);
        const auto posted = sink.posted();
        ASSERT_EQ(posted.size() - before, 2u);
        EXPECT_EQ(posted[before], (RecordedMessage{FailureKind::UsbWriteError, kFtdiIoError}));
        EXPECT_EQ(posted[before + 1], (RecordedMessage{FailureKind::UsbReconnected, 0}));
        EXPECT_EQ(logged, (std::vector<std::int32_t>{kFtdiIoError, kUsbReconnected}));
        EXPECT_TRUE(usb.opened.load());
        // Frames flow again on the reopened device.
        bus.unit(0).clearCalls();
        tick(mode, frame);
        for (const auto& c : bus.unit(0).calls())
            EXPECT_EQ(c.status, kFtdiOk) << c.name;
        EXPECT_EQ(bus.unit(0).openCount(), 1);
    }
}

// A reconnection whose open hangs, as a libftdi open of a vanished device can: every cycle ends
// while it hangs, sends nothing and asks for no second attempt; the window can still choose
// another interface, and the hanging attempt then does not put the old one back.
TEST_F(UsbOutput, AHangingReconnectionNeitherHoldsTheCycleNorTheWindow) {
    openOut1();
    const DmxUniverse frame = numberedFrame();
    tick(kOutputMode512, frame);
    bus.unit(0).holdCalls("open");
    bus.unit(0).unplug();
    tick(kOutputMode512, frame);
    ASSERT_TRUE(bus.unit(0).waitUntilHeld(5000));
    for (int i = 0; i < 5; ++i) {
        tick(kOutputMode512, frame);
        ASSERT_EQ(bus.unit(0).heldCount(), 1) << "the cycle waited for the open to end";
    }
    EXPECT_TRUE(usb.out1Reconnecting());

    usb.SelectOutputDevice(1, 1);
    bus.unit(1).clearCalls();
    tick(kOutputMode512, frame);
    EXPECT_EQ(writes(bus.unit(1)), (std::vector<Bytes>{Bytes{0}, channels(frame, 1, 512)}));
    bus.unit(0).replug();
    bus.unit(0).releaseHeldCalls();
    ASSERT_TRUE(test::eventually([&] { return !usb.out1Reconnecting(); }));
    EXPECT_EQ(bus.unit(0).openCount(), 0) << "the attempt closed what it opened";
    bus.unit(1).clearCalls();
    tick(kOutputMode512, frame);
    EXPECT_EQ(writes(bus.unit(1)), (std::vector<Bytes>{Bytes{0}, channels(frame, 1, 512)}));
    EXPECT_EQ(sink.posted(),
              (std::vector<RecordedMessage>{{FailureKind::UsbWriteError, kFtdiIoError}}));
}

// Index -1 means no device. The driver must tell this from a lost device: no reconnection
// attempts, no reports and no errors.
TEST_F(UsbOutput, AnOutputSetToNoneSendsNothingAndRecoversNothing) {
    openOut1();
    usb.SelectOutputDevice(1, -1);
    EXPECT_EQ(callNames(bus.unit(0)), (Names{"reset", "close"}));
    bus.unit(0).clearCalls();
    for (int i = 0; i < 3; ++i)
        tick(kOutputMode512, numberedFrame());
    EXPECT_TRUE(bus.unit(0).calls().empty());
    EXPECT_TRUE(sink.posted().empty());
    EXPECT_TRUE(logged.empty());
}

TEST(UsbOutputSwitch, TheCycleSendsOnWhileTheWindowOpensAnotherOut1) {
    ManualClock clock;
    clock.setAdvanceOnSleep(true);
    VirtualFtdiBus bus(clock, 2);
    test::RecordingSink sink;
    UsbDmxInterface usb(bus, clock, &sink);
    InterfaceList list;
    ASSERT_EQ(usb.OpenInterfaces(list), 2);
    // As opening a slow USB device does, the switch's open waits until it is let go.
    bus.unit(1).holdCalls("open");
    std::thread window([&] { usb.SelectOutputDevice(1, 1); });
    ASSERT_TRUE(bus.unit(1).waitUntilHeld(5000));

    std::atomic<bool> sent{false};
    std::thread cycle([&] {
        usb.SendFrame(kOutputMode512, numberedFrame());
        sent.store(true);
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!sent.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sent.load()) << "the cycle waited for the window's open";
    bus.unit(1).releaseHeldCalls();
    cycle.join();
    window.join();
    EXPECT_TRUE(sink.posted().empty()) << "a switch is no write failure";

    bus.unit(1).clearCalls();
    usb.SendFrame(kOutputMode512, numberedFrame());
    EXPECT_EQ(writes(bus.unit(1)).size(), 2u) << "the new OUT 1 sends";
    EXPECT_EQ(bus.unit(0).openCount(), 0);
    usb.CloseInterfaces();
}

// A device change whose new interface hangs in its configuration, on either output, while the
// cycle goes on tick by tick: every tick ends while the configuration is held, the other output's
// frames go on whole, the changed output's go nowhere (its old interface is closed first and its
// sender tries no reconnection of its own), and the first frame after the change goes whole to
// the new interface.
class UsbOutputChange : public UsbOutputTwo, public ::testing::WithParamInterface<int> {
protected:
    // The writes of one frame of `output` on `unit`: OUT 1 sends them within the tick, OUT 2 on its
    // thread soon after.
    std::vector<Bytes> frameWrites(int output, VirtualFtdiUnit& unit) {
        if (output == 2) {
            EXPECT_TRUE(test::eventually([&] { return unit.count("write") == 2; }));
        }
        return writes(unit);
    }
    static std::vector<Bytes> expectedWrites(int output, const DmxUniverse& frame) {
        return {Bytes{0}, channels(frame, 1, output == 1 ? 512 : 256)};
    }
};

TEST_P(UsbOutputChange, AHangingConfigurationNeverHoldsUpTheCycle) {
    const int output = GetParam();
    const int other = output == 1 ? 2 : 1;
    VirtualFtdiUnit& old = bus.unit(output - 1);
    VirtualFtdiUnit& otherUnit = bus.unit(other - 1);
    VirtualFtdiUnit& fresh = bus.unit(2);
    openBoth();
    fresh.holdCalls("baud");
    std::thread window([&] { usb.SelectOutputDevice(output, 2); });
    ASSERT_TRUE(fresh.waitUntilHeld(5000));

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const DmxUniverse frame = numberedFrame(i);
        otherUnit.clearCalls();
        tick(kOutputMode512, frame);
        EXPECT_EQ(fresh.heldCount(), 1) << "the tick waited for the configuration";
        EXPECT_EQ(frameWrites(other, otherUnit), expectedWrites(other, frame));
    }
    EXPECT_EQ(callNames(old), (Names{"reset", "close"}));
    EXPECT_EQ(callNames(fresh), (Names{"open", "reset"})) << "only the change touched it";

    fresh.releaseHeldCalls();
    window.join();
    fresh.clearCalls();
    const DmxUniverse frame = numberedFrame(9);
    tick(kOutputMode512, frame);
    EXPECT_EQ(frameWrites(output, fresh), expectedWrites(output, frame));
    EXPECT_EQ((output == 1 ? usb.out1Index : usb.out2Index).load(), 2);
    EXPECT_TRUE(sink.posted().empty()) << "a change is no write failure";
    EXPECT_TRUE(logged.empty());
    usb.CloseInterfaces();
    EXPECT_EQ(usb.threadOverruns(), 0);
    for (int u = 0; u < bus.size(); ++u)
        EXPECT_EQ(bus.unit(u).openCount(), 0) << u;
}

INSTANTIATE_TEST_SUITE_P(Outputs, UsbOutputChange, ::testing::Values(1, 2),
                         [](const auto& info) { return "Out" + std::to_string(info.param); });

TEST_F(UsbOutput, OpenChoosesInterfacesByTheirStoredIds) {
    usb.out1Id = InterfaceId("VDMX0002");
    usb.inId = InterfaceId("VDMX0003");
    EXPECT_EQ(usb.OpenInterfaces(list), 3);
    EXPECT_EQ(usb.out1Index.load(), 1);
    EXPECT_EQ(usb.inIndex.load(), 2);
    EXPECT_EQ(bus.unit(1).openCount(), 1);
    EXPECT_EQ(bus.unit(0).openCount(), 0);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.serials[2], "VDMX0003");
    EXPECT_EQ(list.descriptions[0], "Virtual USB-DMX512");
}

// With the same id stored for both, OUT 1 keeps the interface and DMX IN gets -1.
TEST_F(UsbOutput, DmxInIsNeverTheOut1Interface) {
    usb.out1Id = InterfaceId("VDMX0001");
    usb.inId = InterfaceId("VDMX0001");
    EXPECT_EQ(usb.OpenInterfaces(list), 3);
    EXPECT_EQ(usb.out1Index.load(), 0);
    EXPECT_EQ(usb.inIndex.load(), -1);
}

TEST_F(UsbOutput, AnUnknownOut1IdFallsBackToTheFirstDevice) {
    usb.out1Id = InterfaceId("ZZ77");
    EXPECT_EQ(usb.OpenInterfaces(list), 3);
    EXPECT_EQ(usb.out1Index.load(), 0);
}

// The bus lists nothing, but the first device can still be opened. The driver then counts one
// interface and makes up a list entry with serial 0, so that the menu has something to show.
TEST_F(UsbOutput, HiddenInterfaceThatOpensGetsThePseudoEntry) {
    bus.hideFromEnumeration(true);
    EXPECT_EQ(usb.OpenInterfaces(list), 1);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.serials, (std::vector<std::string>{"0"}));
    EXPECT_EQ(list.descriptions, (std::vector<std::string>{"Open USB-DMX512"}));
    EXPECT_EQ(InterfaceMenuText(list.descriptions[0], list.serials[0]), "Open USB-DMX512 (0)");
    EXPECT_EQ(usb.out1Index.load(), 0);
}

// OUT 1 is the condition for everything else: OUT 2 has a valid id here but is neither opened nor
// given a thread. The result is 0 although the list holds three interfaces.
TEST_F(UsbOutput, AnOut1ThatCannotBeConfiguredLeavesEverythingClosed) {
    usb.out2Enabled = true;
    usb.out2Id = InterfaceId("VDMX0002");
    bus.unit(0).failCalls("flow");
    EXPECT_EQ(usb.OpenInterfaces(list), 0);
    EXPECT_FALSE(usb.opened.load());
    EXPECT_FALSE(usb.out2Running.load());
    EXPECT_EQ(bus.unit(1).openCount(), 0);
    EXPECT_EQ(list.count, 3);  // no pseudo entry: the interfaces were found
}

// The driver is already open, so the call returns the count without touching the device.
TEST_F(UsbOutput, SecondOpenOnlyReportsTheCount) {
    openOut1();
    EXPECT_EQ(usb.OpenInterfaces(list), 3);
    EXPECT_EQ(bus.unit(0).count("open"), 0);
}

class NoInterfaces : public UsbOutput {
protected:
    NoInterfaces() : UsbOutput(0) {}
};

TEST_F(NoInterfaces, NothingOpensAndOutputStaysOff) {
    EXPECT_EQ(usb.OpenInterfaces(list), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_FALSE(usb.opened.load());
    tick(kOutputMode512, numberedFrame());  // harmless on a none handle
    EXPECT_TRUE(sink.posted().empty());
}

// An id is made of the last two characters of the serial, the first of them in the low byte:
// VDMX0001 ends in 01, so 48 + 256 * 49 = 12592. A single character stands alone, and the menu
// shows the same characters in brackets.
TEST(InterfaceIdentity, IdsAndMenuTexts) {
    const struct {
        const char* serial;
        std::int32_t id;
        const char* menu;
    } cases[] = {{"VDMX0001", '0' + 256 * '1', "Desc (01)"},
                 {"0", 48, "Desc (0)"},
                 {"AB", 'A' + 256 * 'B', "Desc (AB)"},
                 {"", 0, "Desc ()"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(InterfaceId(c.serial), c.id);
        EXPECT_EQ(InterfaceMenuText("Desc", c.serial), c.menu);
    }
    InterfaceList list;
    list.count = 1;
    list.serials = {"VDMX0001"};
    EXPECT_EQ(InterfaceIdAt(list, 0), InterfaceId("VDMX0001"));
    // Positions outside the list, above or below, give 0 and must not read the serials.
    EXPECT_EQ(InterfaceIdAt(list, 1), 0);
    EXPECT_EQ(InterfaceIdAt(list, -1), 0);
}

// A device change from the window thread while the cycle sends: every frame a device sees is
// whole, never cut by a close or a reopen.
TEST_F(UsbOutput, DeviceChangesNeverCutAFrame) {
    openOut1();
    std::atomic<bool> stop{false};
    std::thread cycle([&] {
        const DmxUniverse frame = numberedFrame();
        while (!stop.load())
            usb.SendFrame512(frame);
    });
    // Moves OUT 1 through the three interfaces twenty times while the other thread sends without a
    // pause.
    for (int i = 0; i < 60; ++i)
        usb.SelectOutputDevice(1, i % 3);
    stop.store(true);
    // The logs are read after the join, so the last frame has ended and a short one at the end of
    // a log is a real cut.
    cycle.join();
    for (int u = 0; u < 3; ++u) {
        SCOPED_TRACE(u);
        const Names names = callNames(bus.unit(u));
        const Names frame{"break_on", "break_off", "write", "write"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != "break_on")
                continue;
            ASSERT_LE(i + frame.size(), names.size());
            EXPECT_EQ(Names(names.begin() + i, names.begin() + i + frame.size()), frame);
        }
    }
}

}  // namespace
}  // namespace tarvolin
