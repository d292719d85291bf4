/*
 * Takes one DMX packet from the interface per call, tests it in stages and maps its slots to
 * channels before handing the frame to the sink. Each stage that fails returns its own result and
 * leaves `inFrame` as the last accepted frame, which the shift filter compares against. The
 * settings are atomics that the window may change meanwhile, so the count is read once and used
 * for the whole packet.
 */
#include "dmx/dmx_input.h"

#include <algorithm>

#include "dmx/c_number.h"

namespace tarvolin {

ReceiveResult DmxReceiver::ReceivePacket(FtdiDevice& device, DmxMessageSink* sink) {
    std::uint32_t events = 0;
    if (device.waitEvent(events) != kFtdiOk)
        return ReceiveResult::DeviceError;

    std::uint32_t errors = 0;
    FtdiCommStatus status{};
    if (device.getCommErrors(errors, status) != kFtdiOk)
        return ReceiveResult::DeviceError;
    const bool errorsChanged = errors != lastErrors;
    lastErrors = errors;
    if (status != lastStatus) {
        lastStatus = status;
    } else if (!errorsChanged) {
        return ReceiveResult::NothingNew;
    }
    if ((errors & kFtdiErrorBreak) == 0)
        return ReceiveResult::NoBreak;

    device.setBreak(false);
    // Empties the receive queue so that the next byte read is taken as the start code.
    device.purge(kFtdiPurgeRx);

    std::uint32_t got = 0;
    if (!device.read(&startCode, 1, got) || got != 1 || startCode != 0) {
        device.purge(kFtdiPurgeRx);
        return ReceiveResult::BadStartCode;
    }

    // A count from the configuration file outside 1..512 must not read past the buffer.
    const int n = std::clamp<int>(receiveCount.load(std::memory_order_relaxed), 1, kDmxChannels);
    if (!device.read(rxSlots.data(), static_cast<std::uint32_t>(n), got) ||
        got < static_cast<std::uint32_t>(n)) {
        return ReceiveResult::ShortPacket;
    }

    const int reject = rejectValue.load(std::memory_order_relaxed);
    const int rejectAt = rejectSlot.load(std::memory_order_relaxed);
    if (reject > 0 && rejectAt >= 0 && rejectAt < kDmxChannels && rxSlots[rejectAt] == reject) {
        return ReceiveResult::Rejected;
    }

    if (filterOn.load(std::memory_order_relaxed)) {
        int z = 0;
        for (int k = 0; k < n; ++k)
            z += rxSlots[k] != 0 ? 1 : 0;
        int s = 0;
        for (int k = 0; k + 1 < n; ++k) {
            // Counts slots that look like their lower neighbour in the last accepted frame; slots
            // that changed in that frame count as matches too, as they prove nothing.
            if (changed[k] != 0 || inFrame[k] == rxSlots[k + 1])
                ++s;
        }
        // The tolerance grows with the number of lit slots: 10 lit of 24 give t = 3, so 21 matches
        // out of 23 hold the packet back. A dark packet passes, and after four held back in a row
        // the next is accepted, so a real shift gets through.
        const int t = std::min(z / 5 + 1, 6);
        if (s >= n - t && z > 0 && suspectCount < 4) {
            ++suspectCount;
            return ReceiveResult::HeldBack;
        }
        suspectCount = 0;
        // Must run before `inFrame` is cleared below, as it needs the previous frame.
        for (int k = 0; k < n; ++k)
            changed[k] = inFrame[k] != rxSlots[k] ? 1 : 0;
    }

    inFrame.fill(0);
    // Beyond -511..513 no channel receives a slot either way; the clamp keeps c - f + 1 from
    // overflowing on an extreme value from the configuration file.
    const int f = std::clamp<int>(receiveFirst.load(std::memory_order_relaxed), -kDmxChannels,
                                  kDmxChannels + 1);
    for (int c = 1; c <= kDmxChannels; ++c) {
        // With f = 3 channel 3 takes slot 1; with f = -1 channel 1 takes slot 3. Channels without
        // a slot stay 0.
        const int slot = c - f + 1;
        if (slot >= 1 && slot <= n)
            inFrame[c - 1] = rxSlots[slot - 1];
    }

    if (sink != nullptr) {
        sink->frameReceived(inFrame, n);
    }
    return ReceiveResult::Delivered;
}

std::string ApplyReceivingChannels(DmxReceiver& receiver, std::string_view countText,
                                   std::string_view firstText) {
    receiver.receiveFirst.store(1);
    const std::int64_t n = ParseCNumber(countText);
    if (n < 1 || n > kDmxChannels)
        return "DMX channel range is from 1 to 512!";
    receiver.receiveCount.store(static_cast<std::int32_t>(n));
    // Text without digits reads as 0, which is refused as a count above but accepted as a first
    // channel.
    const std::int64_t f = ParseCNumber(firstText);
    if (f + n < 0)
        return "First DMX channel must be larger in contrast with DMX channel range";
    if (f < -511 || f > kDmxChannels)
        return "First DMX channel range is from -511 to 512!";
    receiver.receiveFirst.store(static_cast<std::int32_t>(f));
    return {};
}

}  // namespace tarvolin
