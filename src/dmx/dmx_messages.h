// How the DMX driver reaches the rest of the program: failure reports (0x500) are posted and a
// received DMX frame is handed over through latest-frame mailboxes; nothing the driver's threads
// do waits for the window thread.
#pragma once

#include <cstdint>

#include "scenes/scene_data.h"

namespace tarvolin {

inline constexpr std::uint32_t kMsgUsbFailure = 0x500;  // wParam 1: write failed (lParam status),
                                                        // wParam 2: reconnected (lParam 0)
inline constexpr std::intptr_t kUsbFailureWriteError = 1;
inline constexpr std::intptr_t kUsbFailureReconnected = 2;
// Reports for the statistics log and a headless program's standard error only; the main window's
// recovery (its USB error box) is not involved. Each is posted once per failure.
inline constexpr std::intptr_t kUsbOut1WriteFailed = 6;    // 256-slot mode: a frame's write failed
                                                           // while its probe passed (lParam status)
inline constexpr std::intptr_t kUsbOut2WriteFailed = 7;    // lParam: the failing status
inline constexpr std::intptr_t kUsbOut2WritesAgain = 8;    // lParam 0
inline constexpr std::intptr_t kUsbInputLost = 9;          // lParam: the failing status
inline constexpr std::intptr_t kUsbInputReconnected = 10;  // lParam 0

class DmxMessageSink {
public:
    virtual ~DmxMessageSink() = default;
    // Queues a message for the window thread and returns at once. Any thread.
    virtual void post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) = 0;
    // Hands over a frame the DMX input accepted (`count` slots received) and returns at once.
    // DMX input thread only; `frame` is only valid during the call.
    virtual void frameReceived(const DmxUniverse& frame, int count) = 0;
};

}  // namespace tarvolin
