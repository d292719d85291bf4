/*
 * Drives FTDI USB serial chips through libftdi behind the program's own driver and device
 * interfaces. The driver lists the chips and opens one by its position in a newly made list; the
 * device it returns owns its libftdi context and turns the library's return codes into status
 * values. Reads and event waits are loops of short USB requests, so that interrupt() from another
 * thread can end them early. When access to a chip is refused, enumerate() and open() leave a hint
 * for the user, kept under a mutex.
 */
#include "platform/adapters/libftdi_driver.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/adapters/libftdi_line_status.h"

namespace tarvolin {

namespace {

// The chip's base clock: a divisor d gives 3 MHz / d baud.
constexpr int kBaseClock = 3'000'000;
// The longest a waitEvent() lasts without a break; it then returns kFtdiOk with no events.
constexpr auto kEventWait = std::chrono::milliseconds(100);
constexpr auto kPollStep = std::chrono::milliseconds(1);

// The path Linux gives the device, with both numbers padded to three digits: bus 1, address 7 is
// /dev/bus/usb/001/007.
std::string deviceNodeOf(libusb_device* dev) {
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u",
                  static_cast<unsigned>(libusb_get_bus_number(dev)),
                  static_cast<unsigned>(libusb_get_device_address(dev)));
    return node;
}

// Only EACCES counts as a refusal. A node that is missing, for instance, gives true, so the user
// is not sent after a permission problem that does not exist.
bool mayOpen(const std::string& node) {
    return access(node.c_str(), R_OK | W_OK) == 0 || errno != EACCES;
}

// A device list of one enumeration; freed with it.
struct DeviceList {
    ftdi_context* ctx = nullptr;
    ftdi_device_list* head = nullptr;
    int count = 0;

    DeviceList() {
        ctx = ftdi_new();
        // Vendor and product 0 list every FTDI chip of the default ids (FT232R, FT2232, …).
        if (ctx != nullptr)
            count = ftdi_usb_find_all(ctx, &head, 0, 0);
        // A failed search returns a negative count; as 0 it reads like an empty list.
        if (count < 0)
            count = 0;
    }
    // The list is freed first, because its devices belong to the USB session that ends with the
    // context.
    ~DeviceList() {
        if (head != nullptr)
            ftdi_list_free(&head);
        if (ctx != nullptr)
            ftdi_free(ctx);
    }
    // Null for an index that is negative or past the end, which open() reports as a device not
    // found. The pointer is borrowed from the list.
    libusb_device* at(int index) const {
        int i = 0;
        for (ftdi_device_list* p = head; p != nullptr; p = p->next, ++i) {
            if (i == index)
                return p->dev;
        }
        return nullptr;
    }
};

class LibftdiDevice final : public FtdiDevice {
public:
    // Takes over a context whose chip is already open, which is why open_ starts as true.
    explicit LibftdiDevice(ftdi_context* ctx) : ctx_(ctx) {
        // Each USB read returns within this time, so a read notices a stop request soon; the
        // read time-out proper is counted in read().
        ctx_->usb_read_timeout = 50;
    }
    // close() does nothing but return a status if the device was closed before, so an explicit
    // close followed by destruction closes the chip once.
    ~LibftdiDevice() override {
        close();
        ftdi_free(ctx_);
    }

    FtdiStatus close() override {
        if (!open_)
            return kFtdiInvalidHandle;
        // Cleared before the library call, so the device counts as closed even when that call
        // fails, and it is never closed twice.
        open_ = false;
        return ftdi_usb_close(ctx_) == 0 ? kFtdiOk : kFtdiIoError;
    }
    FtdiStatus resetDevice() override { return result(ftdi_usb_reset(ctx_)); }
    FtdiStatus setBaudDivisor(std::uint16_t divisor) override {
        // Zero would divide by zero below. A divisor of 12 gives 3 000 000 / 12 = 250 000 baud,
        // the speed of DMX512.
        if (divisor == 0)
            return kFtdiInvalidParameter;
        return result(ftdi_set_baudrate(ctx_, kBaseClock / divisor));
    }
    FtdiStatus setDataCharacteristics(std::uint8_t bits, std::uint8_t stopBits,
                                      std::uint8_t parity) override {
        if (bits != 7 && bits != 8)
            return kFtdiInvalidParameter;
        // The format is remembered because the break travels in the same request: setBreak() has
        // to send it again unchanged. Any stop bit value but 2 means one stop bit, and any parity
        // but 0 and 1 means even.
        bits_ = bits == 8 ? BITS_8 : BITS_7;
        stop_ = stopBits == 2 ? STOP_BIT_2 : STOP_BIT_1;
        parity_ = parity == 0 ? NONE : parity == 1 ? ODD : EVEN;
        return lineProperty();
    }
    FtdiStatus setFlowControlNone() override {
        return result(ftdi_setflowctrl(ctx_, SIO_DISABLE_FLOW_CTRL));
    }
    FtdiStatus setRts(bool on) override { return result(ftdi_setrts(ctx_, on ? 1 : 0)); }
    // Receive and transmit are named from the computer's side. A mask with neither bit sends
    // nothing and succeeds.
    FtdiStatus purge(std::uint32_t mask) override {
        const bool rx = (mask & kFtdiPurgeRx) != 0;
        const bool tx = (mask & kFtdiPurgeTx) != 0;
        if (rx && tx)
            return result(ftdi_tcioflush(ctx_));
        if (rx)
            return result(ftdi_tciflush(ctx_));
        if (tx)
            return result(ftdi_tcoflush(ctx_));
        return kFtdiOk;
    }
    FtdiStatus setBreak(bool on) override {
        // The state is kept, so a format change made during a break does not end the break.
        breakOn_ = on;
        return lineProperty();
    }
    FtdiStatus write(const std::uint8_t* data, std::uint32_t count,
                     std::uint32_t& written) override {
        // Stays 0 on every failure, so bytes that left before an error are not reported.
        written = 0;
        if (!open_)
            return kFtdiInvalidHandle;
        const int n = ftdi_write_data(ctx_, data, static_cast<int>(count));
        if (n < 0)
            return kFtdiIoError;
        written = static_cast<std::uint32_t>(n);
        return kFtdiOk;
    }

    FtdiStatus setTimeouts(const FtdiTimeouts& t) override {
        if (!open_)
            return kFtdiInvalidHandle;
        // The read limit is counted here in read(), while the write limit goes to the library. The
        // 50 ms limit of a single USB read is not changed.
        readTimeout_ = std::chrono::milliseconds(t.readTotalConstantMs);
        ctx_->usb_write_timeout = static_cast<int>(t.writeTotalConstantMs);
        return kFtdiOk;
    }
    FtdiStatus setEventMask(std::uint32_t mask) override {
        eventMask_ = mask;
        return open_ ? kFtdiOk : kFtdiInvalidHandle;
    }
    // libftdi has no event wait: the line status is polled until a break shows or the wait ends.
    FtdiStatus waitEvent(std::uint32_t& events) override {
        events = 0;
        if (!open_)
            return kFtdiInvalidHandle;
        const auto end = std::chrono::steady_clock::now() + kEventWait;
        // The exchange takes the request as it sees it, so one interrupt() ends one wait,
        // including a request made before the wait began. The result then looks like an ordinary
        // time-out.
        while (!interrupted_.exchange(false)) {
            unsigned short status = 0;
            if (ftdi_poll_modem_status(ctx_, &status) < 0)
                return kFtdiIoError;
            if (line_.poll(status)) {
                // A break the mask leaves out still ends the wait, but with events at 0.
                events = kFtdiEventBreak & eventMask_;
                return kFtdiOk;
            }
            // Checked after the poll, so the line is looked at at least once however late the
            // thread runs.
            if (std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(kPollStep);
        }
        return kFtdiOk;
    }
    FtdiStatus getCommErrors(std::uint32_t& errors, FtdiCommStatus& status) override {
        if (!open_)
            return kFtdiInvalidHandle;
        // Sends no USB request: the answer comes from line_, which only the polling in waitEvent()
        // feeds.
        line_.commErrors(errors, status);
        return kFtdiOk;
    }
    // True also when the time-out or an interrupt cut the read short, so callers must look at got.
    // False means a closed device or a USB error; got then still counts the bytes that came before
    // it.
    bool read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) override {
        got = 0;
        if (!open_)
            return false;
        const auto end = std::chrono::steady_clock::now() + readTimeout_;
        // The request is only looked at here, not cleared. Until a waitEvent() takes it, further
        // reads return at once with got at 0.
        while (got < count && !interrupted_.load()) {
            const int n = ftdi_read_data(ctx_, buffer + got, static_cast<int>(count - got));
            if (n < 0)
                return false;
            got += static_cast<std::uint32_t>(n);
            if (got < count) {
                // The time is checked between USB reads, so a read can overrun its limit by about
                // one of them: with 1000 ms set, it may take some 1050 ms.
                if (std::chrono::steady_clock::now() >= end)
                    break;
                // Pauses only when nothing came; while data flows, the next request follows at
                // once.
                if (n == 0)
                    std::this_thread::sleep_for(kPollStep);
            }
        }
        return true;
    }
    void interrupt() override { interrupted_.store(true); }

private:
    // The library call is the argument and so has already run when open_ is tested. On a closed
    // device its code is ignored in favour of kFtdiInvalidHandle.
    FtdiStatus result(int rc) const {
        if (!open_)
            return kFtdiInvalidHandle;
        return rc < 0 ? kFtdiIoError : kFtdiOk;
    }
    FtdiStatus lineProperty() {
        return result(
            ftdi_set_line_property2(ctx_, bits_, stop_, parity_, breakOn_ ? BREAK_ON : BREAK_OFF));
    }

    ftdi_context* ctx_;
    bool open_ = true;
    // Eight data bits, two stop bits and no parity are what setBreak() sends if no format was set
    // before it.
    ftdi_bits_type bits_ = BITS_8;
    ftdi_stopbits_type stop_ = STOP_BIT_2;
    ftdi_parity_type parity_ = NONE;
    bool breakOn_ = false;
    std::chrono::milliseconds readTimeout_{1000};
    std::uint32_t eventMask_ = 0xFFFF;
    LibftdiLineStatus line_;
    std::atomic<bool> interrupted_{false};
};

class LibftdiDriver final : public FtdiDriver {
public:
    FtdiStatus enumerate(std::vector<FtdiDeviceInfo>& out) override {
        out.clear();
        // A new enumeration drops the old hint. open() does not, so a hint stays until the next
        // enumeration or the next refusal replaces it.
        setHint({});
        DeviceList list;
        if (list.ctx == nullptr)
            return kFtdiOtherError;
        for (int i = 0; i < list.count; ++i) {
            libusb_device* dev = list.at(i);
            char description[256] = {0};
            char serial[256] = {0};
            FtdiDeviceInfo info;
            if (ftdi_usb_get_strings(list.ctx, dev, nullptr, 0, description, sizeof description,
                                     serial, sizeof serial) >= 0) {
                info.description = description;
                info.serial = serial;
            } else {
                // Kept in the list so device indices still match open(); without a serial it
                // matches no stored interface.
                const std::string node = deviceNodeOf(dev);
                info.description = "FTDI device (no access)";
                // With several refused chips the hint names the last one.
                if (!mayOpen(node))
                    setHint(FtdiPermissionHint(node));
            }
            out.push_back(std::move(info));
        }
        return kFtdiOk;
    }

    FtdiStatus open(int index, std::unique_ptr<FtdiDevice>& out) override {
        // Emptied first, so the caller holds no device after any failure.
        out.reset();
        DeviceList list;
        if (list.ctx == nullptr)
            return kFtdiOtherError;
        libusb_device* dev = list.at(index);
        if (dev == nullptr)
            return kFtdiDeviceNotFound;
        ftdi_context* ctx = ftdi_new();
        if (ctx == nullptr)
            return kFtdiOtherError;
        if (ftdi_usb_open_dev(ctx, dev) < 0) {
            ftdi_free(ctx);
            const std::string node = deviceNodeOf(dev);
            if (!mayOpen(node))
                setHint(FtdiPermissionHint(node));
            return kFtdiDeviceNotOpened;
        }
        // Small USB packets so that a frame leaves the chip at once.
        ftdi_set_latency_timer(ctx, 1);
        // From here the device frees the context; on a failed open it was freed above.
        out = std::make_unique<LibftdiDevice>(ctx);
        return kFtdiOk;
    }

    std::string lastFailureHint() const override {
        // The text is copied under the lock, so the caller's string does not change when another
        // thread sets a new hint.
        std::lock_guard lock(hintMutex_);
        return hint_;
    }

private:
    void setHint(std::string hint) {
        std::lock_guard lock(hintMutex_);
        hint_ = std::move(hint);
    }

    // The outputs' reconnection threads open interfaces too, while the window reads the hint.
    mutable std::mutex hintMutex_;
    std::string hint_;
};

}  // namespace

std::string FtdiPermissionHint(const std::string& deviceNode) {
    return "You have no permission to use the USB-DMX512 interface " + deviceNode +
           ". Install the udev rule 60-tarvolin-ftdi.rules as described in docs/usb-dmx.md, "
           "then unplug the interface and plug it in again. Do not run the program as root.";
}

std::unique_ptr<FtdiDriver> makeLibftdiDriver() {
    return std::make_unique<LibftdiDriver>();
}

}  // namespace tarvolin
