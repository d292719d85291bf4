// How the DMX driver reaches the main window: failure reports (0x500) are posted and never wait;
// a received DMX frame (0x508) is sent and waits until the window thread has handled it, so the
// next packet cannot overwrite the frame while it is being copied.
#pragma once

#include <cstdint>

namespace tarvolin {

inline constexpr std::uint32_t kMsgUsbFailure = 0x500;  // wParam 1: write failed (lParam status),
                                                        // wParam 2: reconnected (lParam 0)
inline constexpr std::uint32_t kMsgDmxInFrame = 0x508;  // wParam: address of 512 bytes,
                                                        // lParam: slots received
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
    // Delivers a message on the window thread and returns once it has been handled. Called from
    // the DMX input thread only.
    virtual void send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) = 0;
    // The window thread is about to wait for the DMX input thread to end: a send that is waiting
    // for it now must give up (return without delivery), or the two would wait for each other.
    // Called repeatedly until the input thread has ended. Window thread.
    virtual void cancelPendingSend() {}
};

}  // namespace tarvolin
