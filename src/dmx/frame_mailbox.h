// The newest received DMX frame for one reader. The DMX input thread leaves every accepted frame
// here and never waits; the reader takes the newest one when it is ready, and frames it missed
// are simply superseded.
#pragma once

#include "engine/latest_value.h"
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
        Frame& frame = frames_.back();
        frame.channels = channels;
        frame.count = count;
        frames_.publish();
    }

    // Reader thread only: copies the newest frame into `out` when one arrived since the last
    // take; false (and `out` untouched) otherwise.
    bool take(Frame& out) {
        if (!frames_.take())
            return false;
        out = frames_.front();
        return true;
    }

private:
    LatestValue<Frame> frames_;
};

}  // namespace tarvolin
