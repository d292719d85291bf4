#include "cli_device_reports.h"

#include "audio/wave_capture.h"
#include "dmx/dmx_messages.h"

namespace tarvolin::cli {

namespace {

// What each report says on standard error; "%d" takes the failing status.
const char* describe(std::intptr_t type) {
    switch (type) {
        case kUsbFailureWriteError:
            return "USB-DMX512 OUT 1: write failed (status %d); trying to reconnect";
        case kUsbFailureReconnected:
            return "USB-DMX512 OUT 1: the interface is reconnected";
        case 3:
            return "the cycle stopped";
        case 4:
            return "no signal at the main input: the reserve input is used";
        case 5:
            return "the main input has a signal again";
        case kUsbOut1WriteFailed:
            return "USB-DMX512 OUT 1: a frame was lost (status %d)";
        case kUsbOut2WriteFailed:
            return "USB-DMX512 OUT 2: write failed (status %d); its frames are lost";
        case kUsbOut2WritesAgain:
            return "USB-DMX512 OUT 2: writes work again";
        case kUsbInputLost:
            return "USB-DMX512 DMX IN: the interface stopped answering (status %d); trying to "
                   "open it again";
        case kUsbInputReconnected:
            return "USB-DMX512 DMX IN: the interface is reconnected";
        default:
            return nullptr;
    }
}

}  // namespace

bool DeviceReports::handle(const Message& message) {
    if (message.id == kMsgCaptureError) {
        log_.AppendStatisticText("OnErrorMessage: ", message.text);
        // A failure's text has already reached standard error as its warning box; its return
        // has no box.
        if (message.text == WaveCapture::kInputBack)
            std::fprintf(err_, "tarvolin-cli run: %s\n", message.text.c_str());
        return true;
    }
    if (message.id != kMsgFailure)
        return false;
    const int type = static_cast<int>(message.wParam);
    const int detail = static_cast<int>(message.lParam);
    char line[160];
    std::snprintf(line, sizeof line,
                  "Message (1-usb, 3-thread, 2-close, 4-input, 5-cable reconnect): %d, "
                  "Specifikace: %d",
                  type, detail);
    log_.AppendStatisticText(line, "");
    if (const char* text = describe(message.wParam)) {
        std::fputs("tarvolin-cli run: ", err_);
        std::fprintf(err_, text, detail);
        std::fputc('\n', err_);
    }
    return true;
}

}  // namespace tarvolin::cli
