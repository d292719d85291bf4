// The FTDI USB-serial calls the DMX512 driver relies on: one FtdiDriver lists the interfaces and
// opens them by index; each open FtdiDevice carries the serial-port style calls of one interface.
// Implemented over libftdi1 (adapters/) and by a virtual interface for tests and dry runs (fakes/).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvolin {

// Every call returns a status; 0 is success. The non-zero values follow the usual D2XX meanings
// so that a logged status reads the same whatever adapter produced it.
using FtdiStatus = std::int32_t;
inline constexpr FtdiStatus kFtdiOk = 0;
inline constexpr FtdiStatus kFtdiInvalidHandle = 1;
inline constexpr FtdiStatus kFtdiDeviceNotFound = 2;
inline constexpr FtdiStatus kFtdiDeviceNotOpened = 3;
inline constexpr FtdiStatus kFtdiIoError = 4;
inline constexpr FtdiStatus kFtdiInvalidParameter = 6;
inline constexpr FtdiStatus kFtdiOtherError = 18;

// Data characteristics of DMX512: 8 data bits, 2 stop bits, no parity.
inline constexpr std::uint8_t kFtdiBits8 = 8;
inline constexpr std::uint8_t kFtdiStopBits2 = 2;
inline constexpr std::uint8_t kFtdiParityNone = 0;
// The chip's 3 MHz base clock divided by 12 gives the DMX512 rate of 250 000 baud.
inline constexpr std::uint16_t kFtdiDmxDivisor = 12;
inline constexpr int kFtdiDmxBaud = 250'000;

// Purge masks.
inline constexpr std::uint32_t kFtdiPurgeRx = 1;
inline constexpr std::uint32_t kFtdiPurgeTx = 2;

// Communication error flag: a break was received.
inline constexpr std::uint32_t kFtdiErrorBreak = 0x10;
// Event bits reported by waitEvent.
inline constexpr std::uint32_t kFtdiEventRxChar = 0x0001;
inline constexpr std::uint32_t kFtdiEventBreak = 0x0040;

struct FtdiTimeouts {
    std::uint32_t readIntervalMs = 0;
    std::uint32_t readTotalMultiplierMs = 0;
    std::uint32_t readTotalConstantMs = 0;
    std::uint32_t writeTotalMultiplierMs = 0;
    std::uint32_t writeTotalConstantMs = 0;
};

// The communication status record: flags, bytes waiting to be read, bytes waiting to be sent,
// and the breaks received since the device opened. A receiver takes an unchanged record (and
// unchanged errors) as "nothing new"; an adapter that cannot count its receive queue still
// tells one packet from the next by the break count.
struct FtdiCommStatus {
    std::uint32_t flags = 0;
    std::uint32_t rxQueue = 0;
    std::uint32_t txQueue = 0;
    std::uint32_t breaks = 0;
    bool operator==(const FtdiCommStatus&) const = default;
};

struct FtdiDeviceInfo {
    std::string serial;
    std::string description;
};

// One open interface. A device is used by one thread at a time (its owner serialises), except
// interrupt(), which any thread may call.
class FtdiDevice {
public:
    virtual ~FtdiDevice() = default;

    // Releases the device; later calls fail with kFtdiInvalidHandle.
    virtual FtdiStatus close() = 0;
    virtual FtdiStatus resetDevice() = 0;
    virtual FtdiStatus setBaudDivisor(std::uint16_t divisor) = 0;
    virtual FtdiStatus setDataCharacteristics(std::uint8_t bits, std::uint8_t stopBits,
                                              std::uint8_t parity) = 0;
    virtual FtdiStatus setFlowControlNone() = 0;
    virtual FtdiStatus setRts(bool on) = 0;
    virtual FtdiStatus purge(std::uint32_t mask) = 0;
    // on: line held in break; off: released to mark.
    virtual FtdiStatus setBreak(bool on) = 0;
    virtual FtdiStatus write(const std::uint8_t* data, std::uint32_t count,
                             std::uint32_t& written) = 0;

    // Input side.
    virtual FtdiStatus setTimeouts(const FtdiTimeouts& timeouts) = 0;
    virtual FtdiStatus setEventMask(std::uint32_t mask) = 0;
    // Waits for a line event. The wait is bounded (a few hundred milliseconds at most) so that a
    // receiver can notice a stop request; on time-out it returns kFtdiOk with events = 0.
    virtual FtdiStatus waitEvent(std::uint32_t& events) = 0;
    // Reads and clears the error flags (kFtdiErrorBreak) and reads the status record.
    virtual FtdiStatus getCommErrors(std::uint32_t& errors, FtdiCommStatus& status) = 0;
    // Reads up to `count` bytes, waiting at most the read time-out. Returns true on success (also
    // when fewer bytes arrived; `got` tells how many).
    virtual bool read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& got) = 0;
    // Makes a waitEvent or read that is blocked in another thread return soon. Any thread.
    virtual void interrupt() = 0;
};

// Threads: the window thread, and the outputs' reconnection threads (open), possibly at once.
class FtdiDriver {
public:
    virtual ~FtdiDriver() = default;
    // Lists the interfaces in the order open() numbers them. A failure leaves `out` empty.
    virtual FtdiStatus enumerate(std::vector<FtdiDeviceInfo>& out) = 0;
    // Opens the interface at `index`; on failure `out` stays empty and the status says why.
    virtual FtdiStatus open(int index, std::unique_ptr<FtdiDevice>& out) = 0;
    // One sentence on why the last enumerate or open failed that a person can act on (for example
    // missing access rights), or empty when there is nothing more to say. Any thread: the outputs'
    // reconnection threads open interfaces while the window reads it.
    virtual std::string lastFailureHint() const { return {}; }
};

}  // namespace tarvolin
