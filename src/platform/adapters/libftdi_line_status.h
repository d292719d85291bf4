// What an FTDI chip driven through libftdi1 can say about received packets: there is no event
// wait and no receive-queue count, only the modem status polled from the chip, whose line-status
// byte shows a break. Kept apart from the adapter so the virtual interface can report the same
// way.
#pragma once

#include <cstdint>

#include "platform/ftdi_device.h"

namespace tarvolin {

class LibftdiLineStatus {
public:
    // Line status bit "break interrupt" in the high byte of the polled modem status.
    static constexpr std::uint16_t kBreakBit = 0x10 << 8;

    // Takes one polled modem status; true when it shows a break (the start of a packet).
    bool poll(std::uint16_t modemStatus) {
        if ((modemStatus & kBreakBit) == 0)
            return false;
        breakSeen_ = true;
        modemStatus_ = modemStatus;
        return true;
    }

    // Reads and clears the break flag. The modem status reads the same for every packet, so the
    // break count is what changes from one packet to the next.
    void commErrors(std::uint32_t& errors, FtdiCommStatus& status) {
        errors = breakSeen_ ? kFtdiErrorBreak : 0;
        if (breakSeen_)
            ++breaks_;
        breakSeen_ = false;
        status = FtdiCommStatus{modemStatus_, 0, 0, breaks_};
    }

private:
    bool breakSeen_ = false;
    std::uint32_t modemStatus_ = 0;
    std::uint32_t breaks_ = 0;
};

}  // namespace tarvolin
