// How the DMX driver reaches the rest of the program: failure reports are posted and a
// received DMX frame is handed over through latest-frame mailboxes; nothing the driver's threads
// do waits for the window thread.
#pragma once

#include <cstdint>

#include "engine/failure_report.h"
#include "scenes/scene_data.h"

namespace tarvolin {

class DmxMessageSink {
public:
    virtual ~DmxMessageSink() = default;
    // Queues a report for the window thread and returns at once. Any thread.
    virtual void post(FailureReport report) = 0;
    // Hands over a frame the DMX input accepted (`count` slots received) and returns at once.
    // DMX input thread only; `frame` is only valid during the call.
    virtual void frameReceived(const DmxUniverse& frame, int count) = 0;
};

}  // namespace tarvolin
