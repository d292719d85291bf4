// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus): the service through which sound
// servers and players get real-time scheduling for a user who is not root.
#pragma once

#include "platform/thread_scheduling.h"

namespace tarvolin {

class RealtimeKit final : public RealtimeGrant {
public:
    // Connects to the system bus per request; never from the thread being raised.
    bool makeThreadRealtime(pid_t tid, int priority, int& granted, std::string& reason) override;
};

}  // namespace tarvolin
