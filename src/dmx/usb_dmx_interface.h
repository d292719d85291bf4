// The USB-DMX512 driver: OUT 1 (sent by the processing cycle), OUT 2 (sent by a thread of its own
// each time OUT 1 sends) and the DMX IN receiver, all on FTDI-based interfaces.
//
// Threads: the processing cycle calls PrepareFrame and the senders; the OUT 2 thread sends OUT 2;
// OUT 1's reconnection thread opens a failed OUT 1 interface again; the DMX IN thread receives;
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
    // Any thread: OUT 1's interface failed and its reconnection thread is opening it again (the
    // cycle asks for the next attempt only once this one has ended).
    bool out1Reconnecting() const { return out1Reconnecting_.load(std::memory_order_acquire); }
    // How often a thread did not end within its time limit (it is then still joined, because a
    // standard thread cannot be killed; every device call it makes is bounded in time).
    int threadOverruns() const { return threadOverruns_.load(); }

private:
    std::int32_t ConfigureSteps(int index, std::unique_ptr<FtdiDevice>& handle, bool stopAtFailure,
                                bool& flowOk);
    void HandleWriteStatus(FtdiStatus status);  // OUT 1's device borrowed
    void StartOut1Recovery();
    void StopOut1Recovery();
    // Reconnection thread: opens OUT 1's interface again each time the cycle asks.
    void Out1RecoveryLoop();
    void ReconnectOut1();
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
    void ChangeDevice(OutputDeviceSlot& slot, std::atomic<std::int32_t>& outputIndex, int index);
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
    bool recoveryTried_ = false;    // a reconnection is asked for at most once per frame
    bool out1WriteFailed_ = false;  // the 256-slot mode's lost frame was reported
    // The cycle asks for a reconnection by setting out1Reconnecting_ and the event; the thread
    // clears the flag when its attempt has ended, whatever came of it. A libftdi open of a device
    // that went away can take a long time, so it never runs on the cycle.
    std::atomic<bool> out1Reconnecting_{false};
    AutoResetEvent out1Reconnect_;
    std::atomic<bool> out1RecoveryStop_{false};
    std::thread out1Recovery_;
    // Under a Change of out1Slot_ only: counts the window's device changes, so that a
    // reconnection that ends after one does not put back the interface the window replaced.
    std::uint64_t out1Changes_ = 0;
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
