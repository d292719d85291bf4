// The newest received DMX frame for one reader. The DMX input thread leaves every accepted frame
// here and never waits; the reader takes the newest one when it is ready, and frames it missed
// are simply superseded. Three preallocated frames are swapped by index, so neither side ever
// blocks the other or allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "scenes/scene_data.h"

namespace tarvolin {

class DmxFrameMailbox {
public:
    struct Frame {
        DmxUniverse channels{};
        int count = 0;  // slots received
    };

    // Writer thread only (the DMX input thread).
    void publish(const DmxUniverse& channels, int count) {
        Frame& frame = frames_[back_];
        frame.channels = channels;
        frame.count = count;
        back_ =
            middle_.exchange(static_cast<std::uint8_t>(back_ | kFresh), std::memory_order_acq_rel) &
            kIndex;
    }

    // Reader thread only: copies the newest frame into `out` when one arrived since the last
    // take; false (and `out` untouched) otherwise.
    bool take(Frame& out) {
        if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        out = frames_[front_];
        return true;
    }

private:
    static constexpr std::uint8_t kFresh = 0x80;
    static constexpr std::uint8_t kIndex = 0x03;

    std::array<Frame, 3> frames_{};
    std::uint8_t back_ = 0;                // writer
    std::atomic<std::uint8_t> middle_{1};  // the newest frame, with kFresh until taken
    std::uint8_t front_ = 2;               // reader
};

}  // namespace tarvolin
