/*
 * Stands in for FTDI adapters in memory: the bus owns the units, a unit holds the state of one
 * adapter, and the device that open hands out is a thin handle on its unit. Handles and test share
 * the unit's mutex_ and changed_. Received data goes from feedPacket into events_, through
 * waitEvent into incoming_ or rx_, and out by read. A unit has to outlive its handles, which keep
 * a plain reference to it.
 */
#include "platform/fakes/virtual_ftdi_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tarvolin {

namespace {

// How long a waitEvent blocks when nothing arrives: short, so a receiver notices a stop request.
constexpr auto kEventWait = std::chrono::milliseconds(100);

}  // namespace

class VirtualFtdiDevice final : public FtdiDevice {
public:
    explicit VirtualFtdiDevice(VirtualFtdiUnit& unit) : unit_(unit) {}
    ~VirtualFtdiDevice() override { close(); }

    // Only the first close counts; a later one, such as the destructor's after an explicit close,
    // leaves openCount_ alone. It ignores plugged_ and failing_, so a handle on an unplugged unit
    // still closes with kFtdiOk.
    FtdiStatus close() override {
        std::lock_guard lock(unit_.mutex_);
        if (closed_)
            return kFtdiInvalidHandle;
        closed_ = true;
        --unit_.openCount_;
        unit_.record("close", 0, nullptr, 0, kFtdiOk);
        unit_.changed_.notify_all();
        return kFtdiOk;
    }
    FtdiStatus resetDevice() override { return simple("reset", 0); }
    FtdiStatus setBaudDivisor(std::uint16_t divisor) override { return simple("baud", divisor); }
    FtdiStatus setDataCharacteristics(std::uint8_t bits, std::uint8_t stopBits,
                                      std::uint8_t parity) override {
        // Packs the three settings into the one number a recorded call has room for: 8, 2 and 0
        // give 820.
        return simple("data", bits * 100 + stopBits * 10 + parity);
    }
    FtdiStatus setFlowControlNone() override { return simple("flow", 0); }
    FtdiStatus setRts(bool on) override { return simple("rts", on ? 1 : 0); }
    // Only rx_ is emptied, and only when the mask has the receive bit; packets still in events_ or
    // incoming_ arrive later all the same.
    FtdiStatus purge(std::uint32_t mask) override {
        std::lock_guard lock(unit_.mutex_);
        const FtdiStatus st = statusLocked("purge");
        if (st == kFtdiOk && (mask & kFtdiPurgeRx) != 0)
            unit_.rx_.clear();
        unit_.record("purge", mask, nullptr, 0, st);
        return st;
    }
    FtdiStatus setBreak(bool on) override { return simple(on ? "break_on" : "break_off", 0); }
    FtdiStatus write(const std::uint8_t* data, std::uint32_t count,
                     std::uint32_t& written) override {
        std::lock_guard lock(unit_.mutex_);
        const FtdiStatus st = statusLocked("write");
        written = st == kFtdiOk ? count : 0;
        unit_.record("write", count, data, count, st);
        return st;
    }

    FtdiStatus setTimeouts(const FtdiTimeouts& t) override {
        return simple("timeouts", t.readTotalConstantMs);
    }
    FtdiStatus setEventMask(std::uint32_t mask) override { return simple("event_mask", mask); }

    FtdiStatus waitEvent(std::uint32_t& events) override {
        events = 0;
        std::unique_lock lock(unit_.mutex_);
        const FtdiStatus st = statusLocked("wait");
        if (st != kFtdiOk)
            return st;
        // Taken under the lock, so only an interrupt from here on ends this wait; an earlier one
        // is not remembered. A counter needs no reset, whichever waiter sees it first.
        const std::uint64_t interrupts = unit_.interrupts_;
        ++unit_.waiters_;
        unit_.changed_.notify_all();
        // Runs with the mutex held and does more than test: in libftdi mode it moves leading
        // events without a break into rx_. The queue can therefore run empty, and waitUntilDrained
        // succeed, while this wait goes on.
        auto ready = [&] {
            // libftdi's wait only ever sees breaks: bytes alone go on arriving unnoticed.
            while (unit_.likeLibftdi_ && !unit_.events_.empty() &&
                   !unit_.events_.front().withBreak) {
                const auto& bytes = unit_.events_.front().bytes;
                unit_.rx_.insert(unit_.rx_.end(), bytes.begin(), bytes.end());
                unit_.events_.pop_front();
                unit_.changed_.notify_all();
            }
            return !unit_.events_.empty() || unit_.interrupts_ != interrupts || !unit_.plugged_;
        };
        unit_.changed_.wait_for(lock, kEventWait, ready);
        --unit_.waiters_;
        if (!unit_.plugged_)
            return kFtdiIoError;
        // A timeout and an interrupt end alike, with kFtdiOk and events still 0.
        if (unit_.events_.empty())
            return kFtdiOk;
        VirtualFtdiUnit::Event ev = std::move(unit_.events_.front());
        unit_.events_.pop_front();
        if (ev.withBreak) {
            unit_.breakFlag_ = true;
            // A break as the chip's polled modem status shows it (line status in the high byte
            // above the modem lines' bits).
            unit_.libftdiLine_.poll(LibftdiLineStatus::kBreakBit | 0x11);
            // The bytes stay here until the next read, yet their number is reported at once: a
            // packet of 4 bytes sets rxQueueReport_ to 4 while rx_ may still be empty.
            unit_.incoming_ = std::move(ev.bytes);
            unit_.rxQueueReport_ = static_cast<std::uint32_t>(unit_.incoming_.size());
            events = kFtdiEventBreak | kFtdiEventRxChar;
        } else {
            unit_.rx_.insert(unit_.rx_.end(), ev.bytes.begin(), ev.bytes.end());
            unit_.rxQueueReport_ = static_cast<std::uint32_t>(unit_.rx_.size());
            events = kFtdiEventRxChar;
        }
        unit_.changed_.notify_all();
        return kFtdiOk;
    }

    FtdiStatus getCommErrors(std::uint32_t& errors, FtdiCommStatus& status) override {
        std::lock_guard lock(unit_.mutex_);
        const FtdiStatus st = statusLocked("errors");
        if (st != kFtdiOk)
            return st;
        if (unit_.likeLibftdi_) {
            unit_.breakFlag_ = false;
            unit_.libftdiLine_.commErrors(errors, status);
            return kFtdiOk;
        }
        // The break is reported once, as the flag is cleared right after. The queue length is the
        // one last noted by waitEvent or read, not a fresh count.
        errors = unit_.breakFlag_ ? kFtdiErrorBreak : 0;
        unit_.breakFlag_ = false;
        status = FtdiCommStatus{0, unit_.rxQueueReport_, 0};
        return kFtdiOk;
    }

    bool read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) override {
        got = 0;
        std::lock_guard lock(unit_.mutex_);
        const FtdiStatus st = statusLocked("read");
        if (st == kFtdiOk) {
            // The bytes of a packet arrive after its break has been seen.
            unit_.rx_.insert(unit_.rx_.end(), unit_.incoming_.begin(), unit_.incoming_.end());
            unit_.incoming_.clear();
            // Takes what is there up to count: with 5 bytes in rx_ and a count of 3, got is 3 and
            // 2 stay for the next read. With none waiting, read still returns true at once, with
            // got 0.
            const std::uint32_t n =
                std::min<std::uint32_t>(count, static_cast<std::uint32_t>(unit_.rx_.size()));
            std::copy_n(unit_.rx_.begin(), n, buffer);
            unit_.rx_.erase(unit_.rx_.begin(), unit_.rx_.begin() + n);
            unit_.rxQueueReport_ = static_cast<std::uint32_t>(unit_.rx_.size());
            got = n;
        }
        unit_.record("read", got, buffer, got, st);
        return st == kFtdiOk;
    }

    void interrupt() override {
        std::lock_guard lock(unit_.mutex_);
        ++unit_.interrupts_;
        unit_.changed_.notify_all();
    }

private:
    FtdiStatus statusLocked(const char* name) const {
        return closed_ ? kFtdiInvalidHandle : unit_.callStatus(name);
    }
    FtdiStatus simple(const char* name, std::int64_t arg) {
        std::unique_lock lock(unit_.mutex_);
        // The hold comes first because it gives up the mutex while it waits. The status is taken
        // afterwards, so a unit still unplugged when the hold ends makes the call fail.
        unit_.holdIfAsked(lock, name);
        const FtdiStatus st = statusLocked(name);
        unit_.record(name, arg, nullptr, 0, st);
        return st;
    }

    VirtualFtdiUnit& unit_;
    bool closed_ = false;  // guarded by unit_.mutex_
};

VirtualFtdiUnit::VirtualFtdiUnit(EngineClock& clock, std::string serial, std::string description)
    : clock_(clock), serial_(std::move(serial)), description_(std::move(description)) {}

// Wakes a blocked waitEvent so that it can fail at once. Open handles stay open: they work again
// after replug.
void VirtualFtdiUnit::unplug() {
    std::lock_guard lock(mutex_);
    plugged_ = false;
    changed_.notify_all();
}

void VirtualFtdiUnit::replug() {
    std::lock_guard lock(mutex_);
    plugged_ = true;
    changed_.notify_all();
}

bool VirtualFtdiUnit::plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void VirtualFtdiUnit::refuseOpen(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseOpen_ = refuse;
}

void VirtualFtdiUnit::setRecording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}

std::vector<VirtualFtdiCall> VirtualFtdiUnit::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void VirtualFtdiUnit::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

int VirtualFtdiUnit::count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const auto& c) { return c.name == name; }));
}

void VirtualFtdiUnit::reportLikeLibftdi(bool on) {
    std::lock_guard lock(mutex_);
    likeLibftdi_ = on;
}

// A packet with a break becomes two events: outside libftdi mode one waitEvent reports the break
// and its bytes, the next one received bytes alone.
void VirtualFtdiUnit::feedPacket(std::vector<std::uint8_t> bytes, bool withBreak) {
    std::lock_guard lock(mutex_);
    events_.push_back(Event{withBreak, std::move(bytes)});
    // The bytes that follow a break raise an event of their own, as on a real line.
    if (withBreak)
        events_.push_back(Event{false, {}});
    changed_.notify_all();
}

bool VirtualFtdiUnit::waitUntilDrained(int timeoutMs) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, as the receiver may still be at work on the last event; a
    // waiter inside waitEvent shows that it has come back for more.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return events_.empty() && waiters_ > 0; });
}

int VirtualFtdiUnit::openCount() const {
    std::lock_guard lock(mutex_);
    return openCount_;
}

// Callers hold mutex_, which keeps calls_ in one order across handles and threads.
void VirtualFtdiUnit::record(const char* name, std::int64_t arg, const std::uint8_t* bytes,
                             std::uint32_t n, FtdiStatus status) {
    if (!recording_)
        return;
    VirtualFtdiCall call;
    call.microseconds = clock_.counterMicroseconds();
    call.name = name;
    call.arg = arg;
    if (bytes != nullptr && n > 0)
        call.bytes.assign(bytes, bytes + n);
    call.status = status;
    calls_.push_back(std::move(call));
}

FtdiStatus VirtualFtdiUnit::callStatus(const char* name) const {
    return plugged_ && failing_ != name ? kFtdiOk : kFtdiIoError;
}

// Sets the one name to hold; a different earlier name is dropped and its waiting calls go on. Only
// the calls behind simple and the bus's open check for it, so write, read, purge and waitEvent
// pass through.
void VirtualFtdiUnit::holdCalls(std::string name, int limitMs) {
    std::lock_guard lock(mutex_);
    holding_ = std::move(name);
    holdLimitMs_ = limitMs;
    changed_.notify_all();
}

// An empty name matches no call, so the held ones see the change and go on.
void VirtualFtdiUnit::releaseHeldCalls() {
    holdCalls({});
}

bool VirtualFtdiUnit::waitUntilHeld(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_ > 0; });
}

int VirtualFtdiUnit::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void VirtualFtdiUnit::holdIfAsked(std::unique_lock<std::mutex>& lock, const char* name) {
    if (holding_ != name)
        return;
    ++held_;
    changed_.notify_all();
    // Waiting lets go of the mutex, so the test and other calls can use the unit meanwhile. After
    // holdLimitMs_ the call goes on by itself, so a forgotten release cannot block it for good.
    changed_.wait_for(lock, std::chrono::milliseconds(holdLimitMs_),
                      [&] { return holding_ != name; });
    --held_;
    changed_.notify_all();
}

void VirtualFtdiUnit::failCalls(std::string name) {
    std::lock_guard lock(mutex_);
    failing_ = std::move(name);
}

VirtualFtdiBus::VirtualFtdiBus(EngineClock& clock, int count) {
    for (int i = 0; i < count; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "VDMX%04d", i + 1);
        units_.push_back(std::make_unique<VirtualFtdiUnit>(clock, serial, kVirtualDmxDescription));
    }
}

// Unplugged units stay listed; only hidden_ empties the list, and the answer is kFtdiOk even then.
FtdiStatus VirtualFtdiBus::enumerate(std::vector<FtdiDeviceInfo>& out) {
    out.clear();
    if (hidden_)
        return kFtdiOk;
    for (const auto& u : units_)
        out.push_back(FtdiDeviceInfo{u->serial(), u->description()});
    return kFtdiOk;
}

FtdiStatus VirtualFtdiBus::open(int index, std::unique_ptr<FtdiDevice>& out) {
    out.reset();
    if (index < 0 || index >= size())
        return kFtdiDeviceNotFound;
    VirtualFtdiUnit& u = unit(index);
    std::unique_lock lock(u.mutex_);
    u.holdIfAsked(lock, "open");
    FtdiStatus st = kFtdiOk;
    if (!u.plugged_)
        st = kFtdiDeviceNotFound;
    // Tested last, so a refusal wins over a missing unit and gives kFtdiDeviceNotOpened.
    if (u.refuseOpen_ || u.failing_ == "open")
        st = kFtdiDeviceNotOpened;
    u.record("open", index, nullptr, 0, st);
    if (st != kFtdiOk)
        return st;
    ++u.openCount_;
    out = std::make_unique<VirtualFtdiDevice>(u);
    return kFtdiOk;
}

}  // namespace tarvolin
