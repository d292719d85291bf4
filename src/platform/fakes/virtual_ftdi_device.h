// Virtual USB-DMX512 interfaces: any number of them, with serial numbers and descriptions, behind
// the FtdiDriver interface. Each records every call with its time, can be unplugged (every call
// and every open fails) and plugged in again, and can be fed DMX512 packets for the input side.
// The tests use them, and a user without hardware can choose them for a dry run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/adapters/libftdi_line_status.h"
#include "platform/clock.h"
#include "platform/ftdi_device.h"

namespace tarvolin {

// One recorded device call. `name` is one of open, close, reset, baud, data, flow, rts, purge,
// break_on, break_off, write, read, timeouts, event_mask; `arg` holds the call's number argument
// (index, divisor, purge mask, RTS state, byte count), `bytes` the data written or read.
struct VirtualFtdiCall {
    std::int64_t microseconds = 0;
    std::string name;
    std::int64_t arg = 0;
    std::vector<std::uint8_t> bytes;
    FtdiStatus status = kFtdiOk;
};

// The shared state of one virtual interface; lives as long as the bus.
class VirtualFtdiUnit {
public:
    VirtualFtdiUnit(EngineClock& clock, std::string serial, std::string description);

    const std::string& serial() const { return serial_; }
    const std::string& description() const { return description_; }

    // While unplugged every call fails with kFtdiIoError and opening fails. Any thread.
    void unplug();
    void replug();
    bool plugged() const;
    // Makes open() fail with kFtdiDeviceNotOpened (e.g. the device belongs to another user).
    void refuseOpen(bool refuse);

    // Calls named `name` (as recorded) fail with kFtdiIoError; an empty name ends that.
    void failCalls(std::string name);

    // Calls named `name` (as recorded; "open" too) wait until releaseHeldCalls(), as a stuck or
    // slow interface keeps its caller waiting; at most `limitMs` of real time each, so that a
    // fault under test ends in a failure rather than a hang. Any thread.
    void holdCalls(std::string name, int limitMs = 5000);
    void releaseHeldCalls();
    // Waits (real time, at most timeoutMs) until a call is held; true when one is.
    bool waitUntilHeld(int timeoutMs);
    // Number of calls held right now.
    int heldCount() const;

    // Recording is on by default; a long dry run turns it off so memory stays flat.
    void setRecording(bool on);
    std::vector<VirtualFtdiCall> calls() const;
    void clearCalls();
    // Number of recorded calls of this name.
    int count(const std::string& name) const;

    // Reports received packets as an interface driven through libftdi1 does (see
    // LibftdiLineStatus): no receive-queue count, the same modem status for every packet.
    void reportLikeLibftdi(bool on);

    // Queues one received packet: a break (unless withBreak is false) followed by `bytes`
    // (bytes[0] is the start code). Any thread.
    void feedPacket(std::vector<std::uint8_t> bytes, bool withBreak = true);
    // Waits (real time, at most timeoutMs) until every fed packet has been taken and a reader is
    // waiting for the next event, i.e. the receiver has finished with all of them.
    bool waitUntilDrained(int timeoutMs);
    // Number of devices currently open on this unit.
    int openCount() const;

private:
    friend class VirtualFtdiDevice;
    friend class VirtualFtdiBus;
    struct Event {
        bool withBreak = false;
        std::vector<std::uint8_t> bytes;
    };

    void record(const char* name, std::int64_t arg, const std::uint8_t* bytes, std::uint32_t n,
                FtdiStatus status);
    FtdiStatus callStatus(const char* name) const;  // kFtdiOk or kFtdiIoError; lock held
    void holdIfAsked(std::unique_lock<std::mutex>& lock, const char* name);

    EngineClock& clock_;
    const std::string serial_;
    const std::string description_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool plugged_ = true;
    bool refuseOpen_ = false;
    bool recording_ = true;
    std::string failing_;
    std::string holding_;
    int holdLimitMs_ = 0;
    int held_ = 0;
    int openCount_ = 0;
    std::vector<VirtualFtdiCall> calls_;
    // Input side.
    std::deque<Event> events_;
    std::vector<std::uint8_t> incoming_;  // bytes of the packet whose break was just reported
    std::deque<std::uint8_t> rx_;         // bytes that have arrived and wait to be read
    bool breakFlag_ = false;
    std::uint32_t rxQueueReport_ = 0;
    bool likeLibftdi_ = false;
    LibftdiLineStatus libftdiLine_;
    int waiters_ = 0;
    std::uint64_t interrupts_ = 0;
};

class VirtualFtdiBus final : public FtdiDriver {
public:
    // `count` interfaces with the serials VDMX0001, VDMX0002, … and the description
    // "Virtual USB-DMX512".
    VirtualFtdiBus(EngineClock& clock, int count);

    VirtualFtdiUnit& unit(int index) { return *units_[static_cast<std::size_t>(index)]; }
    int size() const { return static_cast<int>(units_.size()); }
    // Hides every interface from enumerate() while index 0 still opens, as some drivers do.
    void hideFromEnumeration(bool hide) { hidden_ = hide; }

    FtdiStatus enumerate(std::vector<FtdiDeviceInfo>& out) override;
    FtdiStatus open(int index, std::unique_ptr<FtdiDevice>& out) override;

private:
    std::vector<std::unique_ptr<VirtualFtdiUnit>> units_;
    bool hidden_ = false;
};

inline constexpr const char* kVirtualDmxDescription = "Virtual USB-DMX512";

}  // namespace tarvolin
