/*
 * Turns device messages into statistics-log lines and, for some of them, a line on the error
 * stream. handle() tries the message types it knows one after another and returns true at the
 * first match. Capture errors, write statuses and statistic texts go to the log, while a failure
 * report is logged first and then worded by describe(). A message of another type is left alone
 * and gives false.
 */
#include "cli_device_reports.h"

#include "audio/wave_capture.h"
#include "dmx/dmx_messages.h"
#include "engine/processing_tick.h"

namespace tarvolin::cli {

namespace {

// What each report says on standard error; "%d" takes the failing status.
const char* describe(FailureKind kind) {
    // There is no default, so a kind without a case reaches the null return and handle() then
    // writes its log line alone. A text may hold at most one %d, because handle() passes a single
    // int.
    switch (kind) {
        case FailureKind::UsbWriteError:
            return "USB-DMX512 OUT 1: write failed (status %d); trying to reconnect";
        case FailureKind::UsbReconnected:
            return "USB-DMX512 OUT 1: the interface is reconnected";
        case FailureKind::CycleStopped:
            return "the cycle stopped";
        case FailureKind::ReserveInput:
            return "no signal at the main input: the reserve input is used";
        case FailureKind::MainInputBack:
            return "the main input has a signal again";
        case FailureKind::UsbOut1WriteFailed:
            return "USB-DMX512 OUT 1: a frame was lost (status %d)";
        case FailureKind::UsbOut2WriteFailed:
            return "USB-DMX512 OUT 2: write failed (status %d); its frames are lost";
        case FailureKind::UsbOut2WritesAgain:
            return "USB-DMX512 OUT 2: writes work again";
        case FailureKind::UsbInputLost:
            return "USB-DMX512 DMX IN: the interface stopped answering (status %d); trying to "
                   "open it again";
        case FailureKind::UsbInputReconnected:
            return "USB-DMX512 DMX IN: the interface is reconnected";
    }
    return nullptr;
}

}  // namespace

bool DeviceReports::handle(const Message& message) {
    if (const CaptureError* error = message.as<CaptureError>()) {
        log_.AppendStatisticText("OnErrorMessage: ", error->text);
        // A failure's text has already reached standard error as its warning box; its return
        // has no box.
        if (error->text == WaveCapture::kInputBack)
            std::fprintf(err_, "tarvolin-cli run: %s\n", error->text.c_str());
        return true;
    }
    if (const UsbWriteStatus* status = message.as<UsbWriteStatus>()) {
        log_.AppendStatistic(kUsbErrorLogText, status->status);
        return true;
    }
    if (const StatisticText* text = message.as<StatisticText>()) {
        log_.AppendStatisticText(text->first, text->second);
        return true;
    }
    const FailureReport* report = message.as<FailureReport>();
    if (!report)
        return false;
    const int type = report->logNumber();
    const int detail = report->detail;
    char line[160];
    // Two ints of up to 11 characters each leave this line well under 160.
    std::snprintf(line, sizeof line,
                  "Message (1-usb, 3-thread, 2-close, 4-input, 5-cable reconnect): %d, "
                  "Specifikace: %d",
                  type, detail);
    log_.AppendStatisticText(line, "");
    if (const char* text = describe(report->kind)) {
        std::fputs("tarvolin-cli run: ", err_);
        // The text is itself the format; where it has no %d, as for CycleStopped, fprintf ignores
        // the extra argument.
        std::fprintf(err_, text, detail);
        std::fputc('\n', err_);
    }
    return true;
}

}  // namespace tarvolin::cli
