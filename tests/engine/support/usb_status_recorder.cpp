/*
 * Keeps the status of each USB write message it handles and ignores other messages.
 */
#include "engine/support/usb_status_recorder.h"

namespace tarvolin::testing {

int UsbStatusRecorder::handleMessage(const Message& message) {
    if (const UsbWriteStatus* status = message.as<UsbWriteStatus>())
        statuses.push_back(status->status);
    return 0;
}

}  // namespace tarvolin::testing
