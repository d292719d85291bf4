// The USB-DMX512 driver: OUT 1 (sent by the processing cycle), OUT 2 (sent by a thread of its own
// each time OUT 1 sends) and the DMX IN receiver, all on FTDI-based interfaces.
//
// Threads: the processing cycle calls PrepareFrame and the senders; the OUT 2 thread sends OUT 2;
// each output's reconnection thread opens its failed interface again; the DMX IN thread receives;
// every other method belongs to the window thread. Each output's device sits in an
// OutputDeviceSlot: its sender borrows it for one whole frame, and a device change (from the
// menus, or the reconnection) takes it between two frames and configures the new interface
// without holding anything the sender waits for (the frames in between go to no device).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dmx/auto_reset_event.h"
#include "dmx/dmx_input.h"
#include "dmx/dmx_messages.h"
#include "dmx/interface_list.h"
#include "dmx/output_device_slot.h"
#include "dmx/output_mode.h"
#include "platform/clock.h"
#include "platform/ftdi_device.h"
#include "platform/priority_inheritance_mutex.h"
#include "scenes/scene_data.h"

namespace tarvolin {

// The status HandleWriteStatus leaves in lastError after a successful reconnection.
inline constexpr std::int32_t kUsbReconnected = -555;

class UsbDmxInterface {
public:
    // `messages` receives the failure reports and the received frames; it may be null (nothing is
    // reported).
    UsbDmxInterface(FtdiDriver& driver, EngineClock& clock, DmxMessageSink* messages = nullptr);
    ~UsbDmxInterface();
    UsbDmxInterface(const UsbDmxInterface&) = delete;
    UsbDmxInterface& operator=(const UsbDmxInterface&) = delete;

    // --- window thread ---
    void EnumerateInterfaces(InterfaceList& list);
    // Opens and configures device `index` into `handle`: 1 on success, 0 open failed, -1 reset,
    // -2 divisor, -3 data characteristics, -4 flow control failed.
    std::int32_t ConfigureDevice(int index, std::unique_ptr<FtdiDevice>& handle);
    // Start-up open of OUT 1 and OUT 2; 0 when OUT 1 could not be configured, else deviceCount.
    std::int32_t OpenInterfaces(InterfaceList& list);
    // Assigns device `index` (-1 = none) to OUT 1 (output <= 1) or OUT 2 (output >= 2).
    void SelectOutputDevice(int output, int index);
    // Stores a new output window (already checked by the range window); slots beyond the window
    // go out as 0.
    void SetOutputWindow(int output, std::int32_t first, std::int32_t last);
    void CloseInterfaces();
    // Why the last enumeration or open failed, in words a person can act on (missing access
    // rights and how to grant them), or empty. Start-up shows it instead of a bare "none".
    std::string failureHint() const { return driver_.lastFailureHint(); }
    // Stops and closes the current receiver, then opens device `index` (-1 = none) as receiver
    // and starts its thread. 0 for none or a failed open, -1..-4 like ConfigureDevice, else
    // deviceCount.
    std::int32_t OpenInput(int index);
    // Start-up, after OpenInterfaces: opens the receiver OpenInterfaces found for `inId`, if it
    // found one; returns as OpenInput does (0 without one).
    std::int32_t OpenStoredInput();

    // --- processing cycle ---
    void PrepareFrame(const DmxUniverse& sentFrame);
    void SendFrame256(const DmxUniverse& sentFrame);
    void SendFrame380(const DmxUniverse& sentFrame);
    void SendFrame512(const DmxUniverse& sentFrame);
    void SendFrame18(const DmxUniverse& sentFrame);
    // The sender of `mode` (2, 1, 3, 4); unknown modes send nothing.
    void SendFrame(OutputMode mode, const DmxUniverse& sentFrame);
    // Returns lastError and clears it (the cycle logs a non-zero value once).
    std::int32_t TakeLastError() { return lastError.exchange(0); }
    bool usbOutputEnabled() const { return interfaceEnabled.load() != 0; }

    // --- state; atomics where two threads meet ---
    std::atomic<bool> out2Stop{false};
    std::atomic<bool> out2Running{false};
    std::atomic<std::int32_t> deviceCount{0};
    std::atomic<bool> opened{false};
    std::atomic<std::int32_t> out1First{1}, out1Last{kDmxChannels};
    std::atomic<std::int32_t> out2First{1}, out2Last{kDmxChannels};
    std::atomic<std::int32_t> out1Index{-1}, out2Index{-1}, inIndex{-1};
    // From the configuration file, before OpenInterfaces.
    std::int32_t out1Id = 0, out2Id = 0, inId = 0;
    bool out2Enabled = false;
    std::atomic<std::int32_t> lastError{0};
    // 0 = USB output off, else the number of interfaces. The menus write it, the cycle reads it.
    std::atomic<std::int32_t> interfaceEnabled{0};
    // The DMX IN state and settings.
    DmxReceiver input;

    // Cycle thread.
    bool bufferToggle = false;
    DmxUniverse frameA{}, frameB{};
    std::uint32_t bytesWritten = 0;

    // For tests and the trace: whether a device is open on a role right now.
    bool out1Open();
    bool out2Open();
    bool inOpen() const;
    // Any thread: the output's interface failed and its reconnection thread is opening it again
    // (the sender asks for the next attempt only once this one has ended).
    bool out1Reconnecting() const { return out1Reconnection_.underWay.load(); }
    bool out2Reconnecting() const { return out2Reconnection_.underWay.load(); }
    // How often a thread did not end within its time limit. The OUT 2 sender is still joined,
    // because a standard thread cannot be killed; a reconnection thread is left to end its
    // attempt (every device call it makes is bounded in time) and joined by the destructor.
    int threadOverruns() const { return threadOverruns_.load(); }

private:
    std::int32_t ConfigureSteps(int index, std::unique_ptr<FtdiDevice>& handle, bool stopAtFailure,
                                bool& flowOk);
    void HandleWriteStatus(FtdiStatus status);  // OUT 1's device borrowed

    // One output's reconnection. Its sender asks for an attempt (AskForReconnection, with the
    // device borrowed); the output's own thread takes the failed device out of the slot, opens
    // the interface again without holding the slot and puts the new device in between two
    // frames. A libftdi open of a device that went away can take a long time: nobody waits for
    // it, not the sender, not the window choosing another interface, not CloseInterfaces beyond
    // a time limit.
    struct Reconnection {
        Reconnection(OutputDeviceSlot& s, std::atomic<std::int32_t>& i) : slot(s), index(i) {}
        OutputDeviceSlot& slot;
        std::atomic<std::int32_t>& index;
        // Set by the sender when it asks, cleared by the thread when the attempt has ended,
        // whatever came of it.
        std::atomic<bool> underWay{false};
        AutoResetEvent asked;
        AutoResetEvent ended;  // the thread's loop returned
        std::atomic<bool> stop{false};
        std::thread thread;
        // Moved by the window's device changes, under a Change of the slot: an attempt asked for
        // before a change neither takes the new device out nor puts the old interface back.
        std::atomic<std::uint64_t> changes{0};
        std::atomic<std::uint64_t> askedAt{0};  // `changes` when the sender asked
    };
    // Sender, device borrowed: asks for an attempt unless one is under way.
    static void AskForReconnection(Reconnection& r);
    void StartReconnection(Reconnection& r);
    // Window thread: ends the thread, waiting at most kReconnectionStopLimitMs for an attempt
    // under way; a thread still busy after that ends its attempt alone, puts nothing back and
    // is joined by the next start or the destructor.
    void StopReconnection(Reconnection& r);
    void ReconnectionLoop(Reconnection& r);
    void Reconnect(Reconnection& r);
    const std::uint8_t* CopyFrame(const DmxUniverse& sentFrame);
    FtdiStatus out1Break(bool on);
    FtdiStatus out1Write(const std::uint8_t* data, std::uint32_t n);
    void Check(FtdiStatus status) { HandleWriteStatus(status); }
    void WakeOut2();
    void StartOut2Thread();
    void StopOut2Thread();
    void Out2Loop();
    // Window thread: closes the output's device and configures interface `index` (-1 = none) in
    // its place, with the device taken from the sender; true when the line settings took.
    void ChangeDevice(Reconnection& output, int index);
    // Cycle: one frame on OUT 1, copied into the next frame buffer (`data`), with OUT 1's device
    // borrowed for as long as it lives.
    struct Out1Frame {
        Out1Frame(UsbDmxInterface& usb, const DmxUniverse& sentFrame);
        ~Out1Frame();
        Out1Frame(const Out1Frame&) = delete;
        Out1Frame& operator=(const Out1Frame&) = delete;
        UsbDmxInterface& usb_;
        OutputDeviceSlot::Borrow borrow_;
        const std::uint8_t* data;
    };
    void StopInputThread();
    void InputLoop();
    // Receiver thread: waits up to `ms` for a stop request (true when one came).
    bool waitForInputStop(int ms);
    // Receiver thread: opens and configures the receiver's interface again; true on success.
    bool ReopenInput();
    void post(FailureKind kind, int detail);

    FtdiDriver& driver_;
    EngineClock& clock_;
    DmxMessageSink* messages_;

    OutputDeviceSlot out1Slot_;
    // Cycle: OUT 1's device in the frame being sent; null outside a frame and while the window
    // thread changes the device.
    std::unique_ptr<FtdiDevice>* out1Device_ = nullptr;
    bool out1WriteFailed_ = false;  // the 256-slot mode's lost frame was reported
    Reconnection out1Reconnection_{out1Slot_, out1Index};
    // The window thread stores OUT 1's window under this lock; the cycle only tries it and keeps
    // the window it last read (out1FirstInUse_, out1LastInUse_) while the lock is taken, so it
    // never waits and never sees half a change.
    std::mutex out1WindowMutex_;
    std::int32_t out1FirstInUse_ = 1, out1LastInUse_ = kDmxChannels;

    OutputDeviceSlot out2Slot_;
    // Short: the cycle's copy in, the OUT 2 thread's (normal priority) copy out.
    PriorityInheritanceMutex out2FrameMutex_;
    DmxUniverse out2Frame_{};
    AutoResetEvent out2Wake_;
    std::thread out2Thread_;
    std::mutex out2DoneMutex_;
    std::condition_variable out2DoneCv_;
    bool out2Done_ = false;
    Reconnection out2Reconnection_{out2Slot_, out2Index};

    // Owned by the receiver thread while it runs, which alone replaces it then (under the lock,
    // because the window thread interrupts it).
    std::unique_ptr<FtdiDevice> inHandle_;
    mutable std::mutex inHandleMutex_;
    std::mutex inWakeMutex_;
    std::condition_variable inWakeCv_;
    std::thread inThread_;
    std::atomic<bool> inStop_{false};
    std::mutex inDoneMutex_;
    std::condition_variable inDoneCv_;
    bool inDone_ = false;

    std::atomic<int> threadOverruns_{0};

public:
    // A copy of the OUT 2 buffer (tests). Any thread.
    DmxUniverse out2Frame();
};

}  // namespace tarvolin
