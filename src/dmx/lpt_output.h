// Five simple lights on the data lines of a parallel port: bit k follows channel k + 1 of the sent
// frame (on above 128). Any failure to reach the port simply leaves the lights dark.
//
// Threads: WriteLptLights runs on the processing cycle, everything else on the window thread; a
// short lock keeps a port change from overlapping a write.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/parallel_port.h"
#include "scenes/scene_data.h"

namespace tarvolin {

inline constexpr std::int32_t kLptFirstPort = 0x378;   // 888
inline constexpr std::int32_t kLptSecondPort = 0x278;  // 632

// Command ids of the "LPT Port OUT" menu.
inline constexpr int kLptMenuNone = 32851;
inline constexpr int kLptMenu378 = 32852;
inline constexpr int kLptMenu278 = 32853;

// The light byte of a frame: bits 0..4 for channels 1..5 above 128; bits 5..7 stay 0.
std::uint8_t LptLightsByte(const DmxUniverse& frame);

class LptOutput {
public:
    explicit LptOutput(ParallelPortOpener& opener) : opener_(opener) {}

    // Start-up with the configured address, and the "0x378"/"0x278" items.
    void SelectLptPort(std::int32_t address);
    // The "none" item: stops the writes; the lights keep their last state.
    void SelectNone();
    // Writes the light byte every cycle while a port is active. Cycle thread.
    void WriteLptLights(const DmxUniverse& frame);
    // Switches the lights off once and releases the port.
    void CloseLpt();
    // A menu command of "LPT Port OUT"; false when `command` is not one of its items.
    bool Command(int command);

    std::int32_t lptPortSetting = 0;  // what the configuration file stores; 0 = none
    std::int32_t lptPort() const { return lptPort_.load(); }
    bool lptActive() const { return lptActive_.load(); }
    // The checked item (kLptMenuNone, kLptMenu378, kLptMenu278), or 0 when none is checked.
    int checkedItem() const { return checkedItem_; }

private:
    ParallelPortOpener& opener_;
    std::mutex mutex_;
    std::unique_ptr<ParallelPort> port_;  // guarded by mutex_
    std::atomic<std::int32_t> lptPort_{0};
    std::atomic<bool> lptActive_{false};
    int checkedItem_ = 0;
};

}  // namespace tarvolin
