#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "dmx/dmx_input.h"
#include "dmx/support/dmx_test_support.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/bus_relay.h"
#include "engine/message_bus.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using R = ReceiveResult;

// A packet as it arrives after the break: start code, then the slots.
Bytes packet(const Bytes& slots, std::uint8_t startCode = 0) {
    Bytes p(slots.size() + 1);
    p[0] = startCode;
    std::copy(slots.begin(), slots.end(), p.begin() + 1);
    return p;
}

// n slots with distinct non-zero values: slot k carries 1 + (k - 1) % 250.
Bytes numberedSlots(int n) {
    Bytes s;
    for (int k = 1; k <= n; ++k)
        s.push_back(static_cast<std::uint8_t>(1 + (k - 1) % 250));
    return s;
}

// One receiver read synchronously from a virtual interface, one fed packet at a time.
class DmxInput : public ::testing::Test {
protected:
    DmxInput() : bus(clock, 1) { EXPECT_EQ(bus.open(0, device), kFtdiOk); }

    // Feeds one packet and runs the receiver until the line is quiet again.
    R receive(const Bytes& bytes, bool withBreak = true) {
        bus.unit(0).feedPacket(bytes, withBreak);
        const R first = receiver.ReceivePacket(*device, &sink);
        if (withBreak)
            receiver.ReceivePacket(*device, &sink);  // the bytes' own event
        return first;
    }

    ManualClock clock;
    VirtualFtdiBus bus;
    std::unique_ptr<FtdiDevice> device;
    DmxReceiver receiver;
    test::RecordingSink sink;
};

// Packets that follow each other closely: each break shows before the receiver's wait ends. An
// interface driven through libftdi reports no receive queue and the same modem status for every
// packet; its break count must still tell one packet from the next.
TEST_F(DmxInput, BackToBackPacketsAreAllDeliveredWhateverTheAdapterReports) {
    for (const bool likeLibftdi : {false, true}) {
        SCOPED_TRACE(likeLibftdi ? "reported like libftdi" : "with a receive queue");
        bus.unit(0).reportLikeLibftdi(likeLibftdi);
        DmxReceiver fresh;
        fresh.filterOn = false;
        test::RecordingSink got;
        for (std::uint8_t p = 1; p <= 3; ++p)
            bus.unit(0).feedPacket(packet(Bytes(24, p)));
        int delivered = 0;
        for (int i = 0; i < 8 && delivered < 3; ++i)
            delivered += fresh.ReceivePacket(*device, &got) == R::Delivered ? 1 : 0;
        ASSERT_EQ(delivered, 3);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(got.frames()[static_cast<std::size_t>(p)][0], p + 1);
    }
}

TEST_F(DmxInput, SlotsLandAtTheFirstChannel) {
    const struct {
        int first, count, sent;
        int channel, slot;  // channels channel.. receive slots slot.. (slot 0: nothing at all)
        int mapped;         // how many channels receive a slot
    } cases[] = {
        {1, 24, 24, 1, 1, 24},         // the usual 24-channel sender
        {100, 512, 512, 100, 1, 413},  // the rest falls off the end
        {-5, 24, 24, 1, 7, 18},
        {-510, 512, 512, 1, 512, 1},  // only channel 1, with the last slot
        {-511, 512, 512, 1, 0, 0},    // nothing
        // Extremes a damaged configuration file gives: nothing, and no overflow on the way.
        {INT_MIN, 512, 512, 1, 0, 0},
        {INT_MAX, 512, 512, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        DmxReceiver fresh;
        fresh.receiveFirst = c.first;
        fresh.receiveCount = c.count;
        const Bytes slots = numberedSlots(c.sent);
        bus.unit(0).feedPacket(packet(slots));
        ASSERT_EQ(fresh.ReceivePacket(*device, &sink), R::Delivered);
        fresh.ReceivePacket(*device, &sink);
        const DmxUniverse got = sink.frames().back();
        EXPECT_EQ(sink.counts().back(), c.count);
        for (int ch = 1; ch <= kDmxChannels; ++ch) {
            const int slot = ch - c.channel + c.slot;
            const bool mapped = c.mapped > 0 && ch >= c.channel && ch < c.channel + c.mapped;
            const int want = mapped ? slots[slot - 1] : 0;
            ASSERT_EQ(got[ch - 1], want) << "channel " << ch;
        }
    }
}

TEST_F(DmxInput, DamagedPacketsAreDroppedSilently) {
    receiver.receiveCount = 24;
    EXPECT_EQ(receive(Bytes{}, false), R::NothingNew);  // an event that changed nothing
    EXPECT_EQ(receive(packet(numberedSlots(24), 0xCC)), R::BadStartCode);
    EXPECT_EQ(receive(packet(numberedSlots(24)), false), R::NoBreak);
    EXPECT_EQ(receive(packet(numberedSlots(10))), R::ShortPacket);
    EXPECT_EQ(receive(Bytes{}), R::BadStartCode);  // a break and nothing after it
    EXPECT_TRUE(sink.counts().empty());
    // The line recovers with the next good packet.
    EXPECT_EQ(receive(packet(numberedSlots(24))), R::Delivered);
    EXPECT_EQ(sink.counts().size(), 1u);
}

TEST_F(DmxInput, RepeatedIdenticalPacketsAreAllDelivered) {
    receiver.filterOn = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(receive(packet(numberedSlots(24))), R::Delivered);
    EXPECT_EQ(sink.frames().size(), 3u);
}

TEST_F(DmxInput, RejectSlotHoldsBackMarkedPackets) {
    receiver.filterOn = false;  // a steady frame would look shifted to it
    receiver.rejectValue = 7;
    receiver.rejectSlot = 1;
    Bytes slots(24, 50);
    slots[1] = 7;  // slot 2
    EXPECT_EQ(receive(packet(slots)), R::Rejected);
    slots[1] = 8;
    EXPECT_EQ(receive(packet(slots)), R::Delivered);
    slots[1] = 7;
    receiver.rejectValue = 0;  // 0 disables the test
    EXPECT_EQ(receive(packet(slots)), R::Delivered);
}

// A sender whose frame slipped by one slot repeats the previous packet one slot later: up to four
// such packets in a row are held back, the fifth gets through.
TEST_F(DmxInput, ShiftFilterHoldsBackFourShiftedPackets) {
    receiver.receiveCount = 24;
    std::vector<R> results;
    for (int p = 0; p < 6; ++p) {
        Bytes slots;
        for (int k = 0; k < 24; ++k)
            slots.push_back(static_cast<std::uint8_t>(100 + k - p));
        results.push_back(receive(packet(slots)));
    }
    EXPECT_EQ(results, (std::vector<R>{R::Delivered, R::HeldBack, R::HeldBack, R::HeldBack,
                                       R::HeldBack, R::Delivered}));
    EXPECT_EQ(sink.frames().back()[0], 95);
}

TEST_F(DmxInput, ShiftFilterNeverHoldsBackDarkOrUnrelatedPackets) {
    receiver.receiveCount = 24;
    ASSERT_EQ(receive(packet(numberedSlots(24))), R::Delivered);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(receive(packet(Bytes(24, 0))), R::Delivered);
    receiver.filterOn = false;
    for (int p = 0; p < 3; ++p) {
        Bytes slots;
        for (int k = 0; k < 24; ++k)
            slots.push_back(static_cast<std::uint8_t>(100 + k - p));
        EXPECT_EQ(receive(packet(slots)), R::Delivered);
    }
}

TEST(ReceivingChannels, OkChecksCountThenFirst) {
    const struct {
        const char* count;
        const char* first;
        const char* message;
        int receiveCount, receiveFirst;
    } cases[] = {
        {"600", "5", "DMX channel range is from 1 to 512!", 24, 1},
        {"0", "5", "DMX channel range is from 1 to 512!", 24, 1},
        {"10", "-11", "First DMX channel must be larger in contrast with DMX channel range", 10, 1},
        {"24", "513", "First DMX channel range is from -511 to 512!", 24, 1},
        {"512", "-511", "", 512, -511},
        {"0x20", "010", "", 32, 8},  // automatic base detection
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " " + c.first);
        DmxReceiver r;
        r.receiveFirst = 77;
        EXPECT_EQ(ApplyReceivingChannels(r, c.count, c.first), c.message);
        EXPECT_EQ(r.receiveCount.load(), c.receiveCount);
        EXPECT_EQ(r.receiveFirst.load(), c.receiveFirst);
    }
}

// The receiver thread behind OpenInput, on the same virtual interfaces.
class DmxInputThread : public ::testing::Test {
protected:
    DmxInputThread() : bus(clock, 3), usb(bus, clock, &sink) { clock.setAdvanceOnSleep(true); }
    ManualClock clock;
    VirtualFtdiBus bus;
    test::RecordingSink sink;
    UsbDmxInterface usb;
};

TEST_F(DmxInputThread, OpensAsReceiverDeliversFramesAndStopsBeforeClosing) {
    usb.deviceCount = 3;
    EXPECT_EQ(usb.OpenInput(2), 3);
    const auto calls = bus.unit(2).calls();
    EXPECT_EQ(test::callNames(calls),
              (std::vector<std::string>{"open", "reset", "baud", "data", "flow", "rts", "purge",
                                        "timeouts", "event_mask"}));
    EXPECT_EQ(calls[5].arg, 1);       // the receiver sets RTS
    EXPECT_EQ(calls[7].arg, 1000);    // reads return after at most a second
    EXPECT_EQ(calls[8].arg, 0xFFFF);  // every line event ends a wait
    EXPECT_TRUE(usb.opened.load());

    usb.input.filterOn = false;
    for (int i = 0; i < 3; ++i)
        bus.unit(2).feedPacket(packet(numberedSlots(24)));
    ASSERT_TRUE(bus.unit(2).waitUntilDrained(5000));
    ASSERT_EQ(sink.frames().size(), 3u);
    EXPECT_EQ(sink.frames()[2][23], 24);

    // Switching to another interface stops the thread before its device is closed.
    EXPECT_EQ(usb.OpenInput(1), 3);
    EXPECT_EQ(bus.unit(2).openCount(), 0);
    EXPECT_EQ(bus.unit(2).calls().back().name, "close");
    bus.unit(1).feedPacket(packet(numberedSlots(24)));
    ASSERT_TRUE(bus.unit(1).waitUntilDrained(5000));
    EXPECT_EQ(sink.frames().size(), 4u);

    EXPECT_EQ(usb.OpenInput(-1), 0);
    EXPECT_EQ(bus.unit(1).openCount(), 0);
    EXPECT_FALSE(usb.inOpen());
    EXPECT_EQ(usb.inIndex.load(), -1);
    EXPECT_EQ(usb.threadOverruns(), 0);
}

// The receiver hands its frames to the show's relay while the window thread serves nothing (a
// modal dialog, a long handler): the cycle's mailbox holds the newest frame, the window is told
// once, and stopping the receiver never waits for anyone.
class NoHandler final : public MessageHandler {
public:
    std::intptr_t handleMessage(const Message&) override { return 0; }
};

TEST(DmxInputHandOver, FramesNobodyTakesNeverHoldTheReceiverUp) {
    ManualClock clock;
    clock.setAdvanceOnSleep(true);
    VirtualFtdiBus bus(clock, 1);
    NoHandler window;
    QueuedMessageBus windowBus(window);  // never served
    BusRelay relay;
    relay.attach(&windowBus);
    DmxFrameMailbox cycleFrames;
    relay.setCycleFrames(&cycleFrames);
    UsbDmxInterface usb(bus, clock, &relay);
    usb.input.filterOn = false;
    usb.OpenInput(0);
    for (int i = 1; i <= 5; ++i) {
        Bytes slots(24, static_cast<std::uint8_t>(10 * i));
        bus.unit(0).feedPacket(packet(slots));
    }
    ASSERT_TRUE(bus.unit(0).waitUntilDrained(5000));
    EXPECT_EQ(usb.OpenInput(-1), 0);
    EXPECT_EQ(usb.threadOverruns(), 0);

    DmxFrameMailbox::Frame frame;
    ASSERT_TRUE(cycleFrames.take(frame));
    EXPECT_EQ(frame.channels[0], 50) << "the newest frame";
    EXPECT_EQ(frame.channels[23], 50);
    EXPECT_EQ(frame.count, 24);
    EXPECT_FALSE(cycleFrames.take(frame)) << "taken once";
    EXPECT_EQ(windowBus.pending(), 1u) << "one notice until the window takes the frame";
    ASSERT_TRUE(relay.takeWindowFrame(frame));
    EXPECT_EQ(frame.channels[0], 50);
}

// An unplugged receiver fails every call at once: it is reported once, tried again about once a
// second instead of spinning, and receives again once the interface is back.
TEST(DmxInputUnplug, AnUnpluggedReceiverBacksOffReportsOnceAndReconnects) {
    ManualClock clock;
    clock.setAdvanceOnSleep(true);
    VirtualFtdiBus bus(clock, 1);
    test::RecordingSink sink;
    UsbDmxInterface usb(bus, clock, &sink);
    usb.deviceCount = 1;
    ASSERT_EQ(usb.OpenInput(0), 1);
    usb.input.filterOn = false;
    bus.unit(0).feedPacket(packet(numberedSlots(24)));
    ASSERT_TRUE(bus.unit(0).waitUntilDrained(5000));
    ASSERT_EQ(sink.frames().size(), 1u);

    bus.unit(0).unplug();
    bus.unit(0).clearCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int waits = bus.unit(0).count("wait") + bus.unit(0).count("errors");
    EXPECT_LE(waits, 3) << "the receiver keeps asking an unplugged interface";
    EXPECT_GE(bus.unit(0).count("open"), 1) << "the receiver does not try to reopen it";
    const auto lost = test::RecordedMessage{kMsgUsbFailure, kUsbInputLost, kFtdiIoError};
    auto posted = sink.posted();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), lost), 1);

    bus.unit(0).replug();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const auto back = test::RecordedMessage{kMsgUsbFailure, kUsbInputReconnected, 0};
    while (std::chrono::steady_clock::now() < until) {
        posted = sink.posted();
        if (std::count(posted.begin(), posted.end(), back) > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(std::count(posted.begin(), posted.end(), back), 1);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), lost), 1);
    bus.unit(0).feedPacket(packet(numberedSlots(24)));
    ASSERT_TRUE(bus.unit(0).waitUntilDrained(5000));
    EXPECT_EQ(sink.frames().size(), 2u);
    EXPECT_EQ(usb.OpenInput(-1), 0);
    EXPECT_EQ(bus.unit(0).openCount(), 0);
    EXPECT_EQ(usb.threadOverruns(), 0);
}

}  // namespace
}  // namespace tarvolin
