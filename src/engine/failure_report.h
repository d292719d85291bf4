// The failures and recoveries the devices, the cycle and the no-signal watch report to the
// window side. The numbers are the ones the statistics log prints for each kind.
#pragma once

namespace tarvolin {

enum class FailureKind : int {
    UsbWriteError = 1,   // detail: the failing status; the main window's USB error box
    UsbReconnected = 2,  // closes that box
    CycleStopped = 3,    // the watchdog saw no cycle
    ReserveInput = 4,    // the no-signal watch switched to the reserve input
    MainInputBack = 5,   // and back to the main input
    // Reports for the statistics log and a headless program's standard error only; the main
    // window's recovery (its USB error box) is not involved. Each is posted once per failure.
    UsbOut1WriteFailed = 6,  // 256-slot mode: a frame's write failed while its probe passed
    UsbOut2WriteFailed = 7,  // detail: the failing status
    UsbOut2WritesAgain = 8,
    UsbInputLost = 9,  // detail: the failing status
    UsbInputReconnected = 10,
};

struct FailureReport {
    FailureKind kind = FailureKind::UsbWriteError;
    int detail = 0;

    // The number the statistics log shows for the kind.
    int logNumber() const { return static_cast<int>(kind); }
    friend bool operator==(const FailureReport&, const FailureReport&) = default;
};

}  // namespace tarvolin
