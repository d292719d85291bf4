/*
 * Wraps a driver and the devices it opens so that calls still reach the real ones, while a line
 * about them goes to one shared FtdiTrace. TracingFtdiDriver remembers the serials of the last
 * enumeration, and `open` gives the serial to a TracingDevice, which forwards each call and passes
 * the result back unchanged. FtdiTrace builds and writes each line under its own mutex. The first
 * failure to write is kept and reported once, and tracing never alters what the caller gets from
 * the device.
 */
#include "dmx/ftdi_trace.h"

#include <cerrno>
#include <cstring>

#include <cinttypes>

namespace tarvolin {

namespace {

// Owns the real device but only refers to the trace, which must outlive it. The serial is a copy,
// so a later enumeration cannot change the name in its lines.
class TracingDevice final : public FtdiDevice {
public:
    TracingDevice(std::unique_ptr<FtdiDevice> inner, FtdiTrace& trace, std::string serial)
        : inner_(std::move(inner)), trace_(trace), serial_(std::move(serial)) {}

    // The inner call is an argument of `log`, so it has finished before the line is stamped: times
    // mark the end of a call.
    FtdiStatus close() override { return log("close", "", inner_->close()); }
    FtdiStatus resetDevice() override { return log("reset", "", inner_->resetDevice()); }
    FtdiStatus setBaudDivisor(std::uint16_t divisor) override {
        return log("baud", std::to_string(divisor), inner_->setBaudDivisor(divisor));
    }
    FtdiStatus setDataCharacteristics(std::uint8_t bits, std::uint8_t stopBits,
                                      std::uint8_t parity) override {
        return log(
            "data",
            std::to_string(bits) + " " + std::to_string(stopBits) + " " + std::to_string(parity),
            inner_->setDataCharacteristics(bits, stopBits, parity));
    }
    FtdiStatus setFlowControlNone() override {
        return log("flow", "none", inner_->setFlowControlNone());
    }
    FtdiStatus setRts(bool on) override { return log("rts", on ? "1" : "0", inner_->setRts(on)); }
    FtdiStatus purge(std::uint32_t mask) override {
        return log("purge", std::to_string(mask), inner_->purge(mask));
    }
    FtdiStatus setBreak(bool on) override {
        return log(on ? "break_on" : "break_off", "", inner_->setBreak(on));
    }
    FtdiStatus write(const std::uint8_t* data, std::uint32_t count,
                     std::uint32_t& written) override {
        const FtdiStatus st = inner_->write(data, count, written);
        // Shows the requested count and bytes, even for a failed write; `written` goes only to the
        // caller.
        trace_.line(serial_, "write", std::to_string(count), data, count, st);
        return st;
    }
    // From here to getCommErrors calls are forwarded without a line.
    FtdiStatus setTimeouts(const FtdiTimeouts& t) override { return inner_->setTimeouts(t); }
    FtdiStatus setEventMask(std::uint32_t mask) override { return inner_->setEventMask(mask); }
    FtdiStatus waitEvent(std::uint32_t& events) override { return inner_->waitEvent(events); }
    FtdiStatus getCommErrors(std::uint32_t& errors, FtdiCommStatus& status) override {
        return inner_->getCommErrors(errors, status);
    }
    bool read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) override {
        const bool ok = inner_->read(buffer, count, got);
        // `read` returns a bool, so a failure is given a status for the line. Only the `got` bytes
        // are shown; a successful read without data appears as "read 0".
        trace_.line(serial_, "read", std::to_string(got), buffer, got, ok ? kFtdiOk : kFtdiIoError);
        return ok;
    }
    void interrupt() override { inner_->interrupt(); }

private:
    FtdiStatus log(const char* call, const std::string& args, FtdiStatus st) {
        trace_.line(serial_, call, args, nullptr, 0, st);
        return st;
    }

    std::unique_ptr<FtdiDevice> inner_;
    FtdiTrace& trace_;
    std::string serial_;
};

}  // namespace

void FtdiTrace::line(const std::string& serial, const char* call, const std::string& args,
                     const std::uint8_t* bytes, std::uint32_t count, FtdiStatus status) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Held until the line is written, because all threads share `buffer_`. The clock is read under
    // it too, so lines are stamped in the order they reach the file.
    std::lock_guard lock(mutex_);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%" PRId64 " ", clock_.counterMicroseconds());
    buffer_.assign(stamp);
    // The dash keeps the serial's column filled, so the fields after it stay in place.
    buffer_ += serial.empty() ? "-" : serial;
    buffer_ += ' ';
    buffer_ += call;
    if (!args.empty()) {
        buffer_ += ' ';
        buffer_ += args;
    }
    if (bytes != nullptr && count > 0) {
        buffer_ += ' ';
        for (std::uint32_t i = 0; i < count; ++i) {
            // High half first: 0xA5 becomes "a5".
            buffer_ += kHex[bytes[i] >> 4];
            buffer_ += kHex[bytes[i] & 0x0F];
        }
    }
    if (status != kFtdiOk) {
        buffer_ += " failed ";
        buffer_ += std::to_string(status);
    }
    buffer_ += '\n';
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size())
        noteFailure(errno);
}

bool FtdiTrace::flush() {
    std::lock_guard lock(mutex_);
    // The stream may buffer lines, so a full disk can show up only here rather than at the fwrite.
    if (std::fflush(out_) != 0)
        noteFailure(errno);
    // Stays false after an earlier loss, even when this flush succeeds.
    return failure_.empty();
}

std::string FtdiTrace::writeFailure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

// Callers hold `mutex_`, which is not recursive: `report_` must not call back into this trace, or
// it would deadlock.
void FtdiTrace::noteFailure(int error) {
    if (!failure_.empty())
        return;
    // An errno of 0 becomes EIO, as an empty `failure_` would mean that nothing was lost.
    failure_ = std::strerror(error != 0 ? error : EIO);
    if (report_)
        report_(failure_);
}

FtdiStatus TracingFtdiDriver::enumerate(std::vector<FtdiDeviceInfo>& out) {
    const FtdiStatus st = inner_.enumerate(out);
    // This mutex guards only the serials and is taken after the inner call, so a slow enumeration
    // does not hold up `serialOf`.
    std::lock_guard lock(mutex_);
    serials_.clear();
    for (const auto& info : out)
        serials_.push_back(info.serial);
    return st;
}

std::string TracingFtdiDriver::serialOf(int index) {
    std::lock_guard lock(mutex_);
    if (index >= 0 && index < static_cast<int>(serials_.size()) && !serials_[index].empty()) {
        return serials_[index];
    }
    return "#" + std::to_string(index);  // not enumerated (e.g. the pseudo entry)
}

FtdiStatus TracingFtdiDriver::open(int index, std::unique_ptr<FtdiDevice>& out) {
    const std::string serial = serialOf(index);
    std::unique_ptr<FtdiDevice> inner;
    const FtdiStatus st = inner_.open(index, inner);
    // Written before the status is examined, so failed opens are traced as well.
    trace_.line(serial, "open", std::to_string(index), nullptr, 0, st);
    // Whatever `out` held is released, and it stays null unless the open succeeded.
    out.reset();
    if (st == kFtdiOk && inner)
        out = std::make_unique<TracingDevice>(std::move(inner), trace_, serial);
    return st;
}

}  // namespace tarvolin
