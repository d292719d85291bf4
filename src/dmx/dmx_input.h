// The receiving side of a USB-DMX512 interface: one pass of the receiver loop reads one packet,
// drops damaged or misaligned ones and hands the accepted frame over.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "dmx/dmx_messages.h"
#include "platform/ftdi_device.h"
#include "scenes/scene_data.h"

namespace tarvolin {

// Why ReceivePacket returned; for tests and traces, never shown to the user.
enum class ReceiveResult {
    Delivered,     // the frame was handed over
    NothingNew,    // an event with no change in errors or status
    NoBreak,       // no break flag: not the start of a packet
    BadStartCode,  // the start code was missing or not 0
    ShortPacket,   // fewer than receiveCount slots arrived within the read time-out
    Rejected,      // the reject slot held the reject value
    HeldBack,      // the shift filter suspects a packet moved by one slot
    DeviceError,   // the device failed a call
};

class DmxReceiver {
public:
    // Window thread (the receiving channels window) while the receiver runs; read whole per packet.
    std::atomic<std::int32_t> receiveCount{24};  // 1..512
    std::atomic<std::int32_t> receiveFirst{1};   // -511..512
    // Read from the configuration file before the receiver starts.
    std::atomic<bool> filterOn{true};
    std::atomic<std::int32_t> rejectValue{0};  // 0 disables the reject test
    std::atomic<std::int32_t> rejectSlot{1};   // index into rxSlots (1 means slot 2)
    std::uint32_t eventMask = 0xFFFF;

    // Receiver thread only (or the window thread while no receiver thread runs).
    FtdiCommStatus lastStatus{};
    std::uint32_t lastErrors = 0;
    std::uint8_t startCode = 0;
    DmxUniverse inFrame{};  // channel c at index c - 1
    DmxUniverse rxSlots{};  // slot k at index k - 1
    DmxUniverse changed{};
    std::int32_t suspectCount = 0;

    // One pass of the receiver loop on `device`; an accepted frame is handed to `sink`, which
    // never waits. Receiver thread.
    ReceiveResult ReceivePacket(FtdiDevice& device, DmxMessageSink* sink);
};

// The OK button of the "Receiving channels" window: returns the message to show (empty when the
// values were taken and the window may close). As the window always did, receiveFirst is set to 1
// first and receiveCount is stored before the first channel is checked.
std::string ApplyReceivingChannels(DmxReceiver& receiver, std::string_view countText,
                                   std::string_view firstText);

}  // namespace tarvolin
