/*
 * Turns the first five channels of a frame into one byte and writes it to a parallel port. The
 * atomic active flag is the quick gate for the cycle, while the mutex guards the port object
 * itself.
 */
#include "dmx/lpt_output.h"

namespace tarvolin {

// Levels 200, 128, 129, 0, 255 give bits 0, 2 and 4, so 21; exactly 128 counts as off.
std::uint8_t LptLightsByte(const DmxUniverse& frame) {
    std::uint8_t value = 0;
    for (int k = 0; k < 5; ++k) {
        if (frame[k] > 128)
            value |= static_cast<std::uint8_t>(1u << k);
    }
    return value;
}

void LptOutput::SelectLptPort(std::int32_t address) {
    checkedItem_ = address == 0                ? kLptMenuNone
                   : address == kLptFirstPort  ? kLptMenu378
                   : address == kLptSecondPort ? kLptMenu278
                                               : 0;
    lptPortSetting = address;
    lptActive_.store(false);
    if (address == 0)
        return;
    // The port is claimed exclusively: a second claim waits until the first handle lets go, so
    // the handle held now is released before the next one is opened, never after.
    std::unique_ptr<ParallelPort> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(port_);
    }
    // Closing and opening happen outside the lock, so the cycle never waits for them.
    previous.reset();
    std::unique_ptr<ParallelPort> port = opener_.open(address);
    std::lock_guard lock(mutex_);
    // The address is kept even if opening failed; the active flag then stays false.
    lptPort_.store(address);
    if (port) {
        port_ = std::move(port);
        lptActive_.store(true);
    }
}

void LptOutput::SelectNone() {
    checkedItem_ = kLptMenuNone;
    lptPortSetting = 0;
    lptActive_.store(false);
}

void LptOutput::WriteLptLights(const DmxUniverse& frame) {
    if (!lptActive_.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(mutex_);
    // Checked again under the lock, since the port may have been taken away after the first test.
    if (port_ && lptPort_.load(std::memory_order_relaxed) != 0)
        port_->writeData(LptLightsByte(frame));
}

void LptOutput::CloseLpt() {
    std::lock_guard lock(mutex_);
    if (lptActive_.exchange(false) && port_)
        port_->writeData(0);
    if (lptPort_.load() != 0)
        port_.reset();
}

bool LptOutput::Command(int command) {
    switch (command) {
        case kLptMenuNone:
            SelectNone();
            return true;
        case kLptMenu378:
            SelectLptPort(kLptFirstPort);
            return true;
        case kLptMenu278:
            SelectLptPort(kLptSecondPort);
            return true;
        default:
            return false;
    }
}

}  // namespace tarvolin
