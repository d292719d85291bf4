// A trace of every device call: wraps any FtdiDriver and writes one line per call,
// "<microseconds> <serial> <call> [arguments]", with the time of the engine's clock (simulated
// time under render). The calls are open, close, reset, baud, data, flow, rts, purge, break_on,
// break_off, write and read; a write or read gives its byte count and its bytes as one hexadecimal
// string ("write 1 00"). A failed call ends with "failed <status>". Lines from the cycle, the
// OUT 2 thread and the input thread never mix.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ftdi_device.h"

namespace tarvolin {

class FtdiTrace {
public:
    // Writes to `out`, which stays owned by the caller and must outlive the trace.
    FtdiTrace(EngineClock& clock, std::FILE* out) : clock_(clock), out_(out) {}

    // One line; `bytes` (may be null) are written as hexadecimal after the arguments. Any thread.
    void line(const std::string& serial, const char* call, const std::string& args,
              const std::uint8_t* bytes, std::uint32_t count, FtdiStatus status);
    // Hands the buffered lines to the file; false when any line was lost so far.
    bool flush();

    // Called once, with the reason, when the first line cannot be written (a full disk, a file
    // size limit); under the trace's lock, from whichever thread wrote. Set before tracing.
    void onWriteFailure(std::function<void(const std::string& reason)> report) {
        report_ = std::move(report);
    }
    // "" while the trace is complete, else the reason of the first lost line. Any thread.
    std::string writeFailure();

private:
    void noteFailure(int error);

    EngineClock& clock_;
    std::FILE* out_;
    std::mutex mutex_;
    std::string buffer_;  // reused for every line
    std::string failure_;
    std::function<void(const std::string&)> report_;
};

class TracingFtdiDriver final : public FtdiDriver {
public:
    TracingFtdiDriver(FtdiDriver& inner, FtdiTrace& trace) : inner_(inner), trace_(trace) {}

    FtdiStatus enumerate(std::vector<FtdiDeviceInfo>& out) override;
    FtdiStatus open(int index, std::unique_ptr<FtdiDevice>& out) override;
    std::string lastFailureHint() const override { return inner_.lastFailureHint(); }

private:
    std::string serialOf(int index);

    FtdiDriver& inner_;
    FtdiTrace& trace_;
    std::mutex mutex_;
    std::vector<std::string> serials_;  // from the last enumeration, by device index
};

}  // namespace tarvolin
