#include "dmx/usb_dmx_interface.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tarvolin {

namespace {

constexpr std::uint8_t kStartCode = 0;
constexpr std::size_t kMaxNameLength = 255;
constexpr int kOut2StopLimitMs = 2000;
// Closing waits this long for a reconnection attempt under way; a hung open is left to end alone.
constexpr int kReconnectionStopLimitMs = 1000;
constexpr int kInputStopLimitMs = 3000;
constexpr int kStopPollMs = 10;
// A receiver whose interface stopped answering opens it again this often, not as fast as the
// failing calls return.
constexpr int kInputRetryMs = 1000;

// Best effort: without the right to real-time scheduling the thread keeps its normal priority.
void raiseToTimeCritical() {
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// A device call on a closed ("none") handle does nothing and fails.
template <typename F>
FtdiStatus onDevice(const std::unique_ptr<FtdiDevice>& handle, F&& f) {
    if (!handle)
        return kFtdiInvalidHandle;
    return f(*handle);
}

// The number of channels of a window that fit into the frame; 0 when the window is empty or
// starts outside 1..512 (values from the configuration file are not checked before they get
// here).
int windowCount(std::int32_t first, std::int32_t last) {
    if (first < 1 || first > kDmxChannels || last < first)
        return 0;
    return std::min({last - first + 1, kDmxChannels, kDmxChannels + 1 - first});
}

// Waits up to `ms` real milliseconds for `done`; true when it came in time.
bool waitDone(std::mutex& m, std::condition_variable& cv, bool& done, int ms) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; });
}

}  // namespace

UsbDmxInterface::UsbDmxInterface(FtdiDriver& driver, EngineClock& clock, DmxMessageSink* messages)
    : driver_(driver), clock_(clock), messages_(messages) {}

UsbDmxInterface::~UsbDmxInterface() {
    if (inThread_.joinable() || inHandle_)
        OpenInput(-1);
    CloseInterfaces();
    // A reconnection attempt that outlived CloseInterfaces' limit still uses the driver.
    for (Reconnection* r : {&out1Reconnection_, &out2Reconnection_}) {
        if (r->thread.joinable())
            r->thread.join();
    }
}

void UsbDmxInterface::post(FailureKind kind, int detail) {
    if (messages_ != nullptr)
        messages_->post(FailureReport{kind, detail});
}

void UsbDmxInterface::EnumerateInterfaces(InterfaceList& list) {
    std::vector<FtdiDeviceInfo> found;
    if (driver_.enumerate(found) != kFtdiOk)
        found.clear();
    list.serials.clear();
    list.descriptions.clear();
    for (const auto& info : found) {
        list.serials.push_back(info.serial.substr(0, kMaxNameLength));
        list.descriptions.push_back(info.description.substr(0, kMaxNameLength));
    }
    list.count = static_cast<std::int32_t>(found.size());
    deviceCount.store(list.count);
}

std::int32_t UsbDmxInterface::ConfigureSteps(int index, std::unique_ptr<FtdiDevice>& handle,
                                             bool stopAtFailure, bool& flowOk) {
    flowOk = false;
    std::int32_t result = 1;
    const auto step = [&](FtdiStatus st, std::int32_t code) {
        if (st != kFtdiOk && result == 1)
            result = code;
        return st == kFtdiOk || !stopAtFailure;
    };
    if (driver_.open(index, handle) != kFtdiOk) {
        handle.reset();
        if (stopAtFailure)
            return 0;
        result = 0;
    }
    if (!step(onDevice(handle, [](FtdiDevice& d) { return d.resetDevice(); }), -1))
        return result;
    if (!step(onDevice(handle, [](FtdiDevice& d) { return d.setBaudDivisor(kFtdiDmxDivisor); }),
              -2)) {
        return result;
    }
    if (!step(onDevice(handle,
                       [](FtdiDevice& d) {
                           return d.setDataCharacteristics(kFtdiBits8, kFtdiStopBits2,
                                                           kFtdiParityNone);
                       }),
              -3)) {
        return result;
    }
    const FtdiStatus flow = onDevice(handle, [](FtdiDevice& d) { return d.setFlowControlNone(); });
    flowOk = flow == kFtdiOk;
    if (!step(flow, -4))
        return result;
    onDevice(handle, [](FtdiDevice& d) { return d.setRts(false); });
    onDevice(handle, [](FtdiDevice& d) { return d.purge(kFtdiPurgeRx | kFtdiPurgeTx); });
    return result;
}

namespace {

// The DMX512 line settings every interface gets, output or input: 250 000 baud, 8 data bits,
// 2 stop bits, no parity, no flow control, then RTS, both buffers purged and a second to settle.
// 1, or the negative number of the step that failed.
std::int32_t ConfigureLine(FtdiDevice& d, bool rts, EngineClock& clock) {
    if (d.resetDevice() != kFtdiOk)
        return -1;
    if (d.setBaudDivisor(kFtdiDmxDivisor) != kFtdiOk)
        return -2;
    if (d.setDataCharacteristics(kFtdiBits8, kFtdiStopBits2, kFtdiParityNone) != kFtdiOk)
        return -3;
    if (d.setFlowControlNone() != kFtdiOk)
        return -4;
    d.setRts(rts);
    d.purge(kFtdiPurgeRx | kFtdiPurgeTx);
    clock.sleepMs(1000);
    return 1;
}

}  // namespace

std::int32_t UsbDmxInterface::ConfigureDevice(int index, std::unique_ptr<FtdiDevice>& handle) {
    if (driver_.open(index, handle) != kFtdiOk) {
        handle.reset();
        return 0;
    }
    if (deviceCount.load() == 0)
        deviceCount.store(1);
    return ConfigureLine(*handle, false, clock_);
}

std::int32_t UsbDmxInterface::OpenInterfaces(InterfaceList& list) {
    StartReconnection(out1Reconnection_);
    if (!opened.load()) {
        EnumerateInterfaces(list);
        int first = 0;
        for (int i = 0; i < list.count; ++i) {
            if (InterfaceId(list.serials[i]) == out1Id && out1Id != 0) {
                first = i;
                break;
            }
        }
        out1Index.store(first);
        for (int i = 0; i < list.count; ++i) {
            if (inId != 0 && InterfaceId(list.serials[i]) == inId && i != first) {
                inIndex.store(i);
                break;
            }
        }
        {
            OutputDeviceSlot::Change change(out1Slot_);
            if (ConfigureDevice(first, out1Slot_.device()) != 1)
                return 0;
        }
        if (out2Enabled && deviceCount.load() > 1) {
            for (int i = 0; i < list.count; ++i) {
                if (out2Id != 0 && InterfaceId(list.serials[i]) == out2Id) {
                    out2Index.store(i);
                    {
                        OutputDeviceSlot::Change change(out2Slot_);
                        ConfigureDevice(i, out2Slot_.device());
                    }
                    StartOut2Thread();
                    break;
                }
            }
        }
        opened.store(true);
    }
    if (deviceCount.load() == 0)
        out1Index.store(-1);
    if (list.count == 0) {
        list.serials.assign(1, kPseudoInterfaceSerial);
        list.descriptions.assign(1, kPseudoInterfaceDescription);
        list.count = 1;
    }
    return deviceCount.load();
}

void UsbDmxInterface::SelectOutputDevice(int output, int index) {
    const bool first = output <= 1;
    if (first)
        StartReconnection(out1Reconnection_);
    ChangeDevice(first ? out1Reconnection_ : out2Reconnection_, index);
    if (!first && index >= 0 && !out2Thread_.joinable())
        StartOut2Thread();
}

void UsbDmxInterface::ChangeDevice(Reconnection& output, int index) {
    // The sender sends no frame while the change has the device, and a reconnection takes it
    // only for a moment, so the old interface is closed before the new one is opened, as the
    // same interface chosen again needs. A reconnection whose open still hangs holds nothing
    // here; `changes` tells it that its result is no longer wanted.
    OutputDeviceSlot::Change change(output.slot);
    output.index.store(index);
    output.changes.fetch_add(1, std::memory_order_relaxed);
    std::unique_ptr<FtdiDevice>& handle = output.slot.device();
    if (handle) {
        handle->resetDevice();
        handle->close();
        handle.reset();
    }
    if (index < 0)
        return;
    bool flowOk = false;
    ConfigureSteps(index, handle, false, flowOk);
    if (flowOk)
        opened.store(true);
}

void UsbDmxInterface::SetOutputWindow(int output, std::int32_t first, std::int32_t last) {
    if (output <= 1) {
        std::lock_guard lock(out1WindowMutex_);
        out1First.store(first);
        out1Last.store(last);
    } else {
        std::lock_guard lock(out2FrameMutex_);
        out2First.store(first);
        out2Last.store(last);
        out2Frame_.fill(0);
    }
}

void UsbDmxInterface::CloseInterfaces() {
    out1Index.store(-1);
    StopReconnection(out1Reconnection_);
    StopOut2Thread();
    {
        OutputDeviceSlot::Change change(out1Slot_);
        if (out1Slot_.device()) {
            out1Slot_.device()->close();
            out1Slot_.device().reset();
        }
    }
    {
        // Released as well, so that the interface is free for other programs at once.
        OutputDeviceSlot::Change change(out2Slot_);
        if (out2Slot_.device()) {
            out2Slot_.device()->close();
            out2Slot_.device().reset();
        }
    }
    opened.store(false);
    deviceCount.store(0);
}

bool UsbDmxInterface::out1Open() {
    return out1Slot_.hasDevice();
}

bool UsbDmxInterface::out2Open() {
    return out2Slot_.hasDevice();
}

DmxUniverse UsbDmxInterface::out2Frame() {
    std::lock_guard lock(out2FrameMutex_);
    return out2Frame_;
}

// ---------------------------------------------------------------------------------------------
// OUT 1

const std::uint8_t* UsbDmxInterface::CopyFrame(const DmxUniverse& sentFrame) {
    if (out1WindowMutex_.try_lock()) {
        out1FirstInUse_ = out1First.load(std::memory_order_relaxed);
        out1LastInUse_ = out1Last.load(std::memory_order_relaxed);
        out1WindowMutex_.unlock();
    }
    const int count1 = windowCount(out1FirstInUse_, out1LastInUse_);
    DmxUniverse& target = bufferToggle ? frameB : frameA;
    bufferToggle = !bufferToggle;
    if (count1 > 0)
        std::memcpy(target.data(), sentFrame.data() + (out1FirstInUse_ - 1), count1);
    // Slots beyond the window go out as 0, whatever an earlier, wider window left there.
    std::fill(target.begin() + count1, target.end(), std::uint8_t{0});

    if (out2Running.load(std::memory_order_relaxed)) {
        std::lock_guard lock(out2FrameMutex_);
        const std::int32_t first2 = out2First.load(std::memory_order_relaxed);
        const int count2 = windowCount(first2, out2Last.load(std::memory_order_relaxed));
        if (count2 > 0)
            std::memcpy(out2Frame_.data(), sentFrame.data() + (first2 - 1), count2);
    }
    return target.data();
}

void UsbDmxInterface::PrepareFrame(const DmxUniverse& sentFrame) {
    CopyFrame(sentFrame);
}

UsbDmxInterface::Out1Frame::Out1Frame(UsbDmxInterface& usb, const DmxUniverse& sentFrame)
    : usb_(usb), borrow_(usb.out1Slot_), data(usb.CopyFrame(sentFrame)) {
    usb_.out1Device_ = borrow_ ? &usb_.out1Slot_.device() : nullptr;
}

UsbDmxInterface::Out1Frame::~Out1Frame() {
    usb_.out1Device_ = nullptr;
}

FtdiStatus UsbDmxInterface::out1Break(bool on) {
    if (out1Device_ == nullptr)
        return kFtdiInvalidHandle;
    return onDevice(*out1Device_, [on](FtdiDevice& d) { return d.setBreak(on); });
}

FtdiStatus UsbDmxInterface::out1Write(const std::uint8_t* data, std::uint32_t n) {
    if (out1Device_ == nullptr)
        return kFtdiInvalidHandle;
    return onDevice(*out1Device_, [&](FtdiDevice& d) { return d.write(data, n, bytesWritten); });
}

void UsbDmxInterface::WakeOut2() {
    if (out2Running.load(std::memory_order_relaxed))
        out2Wake_.set();
}

void UsbDmxInterface::SendFrame256(const DmxUniverse& sentFrame) {
    const Out1Frame frame(*this, sentFrame);
    FtdiStatus failed = kFtdiOk;
    auto keep = [&failed](FtdiStatus status) {
        if (failed == kFtdiOk)
            failed = status;
    };
    keep(out1Break(true));
    keep(out1Break(false));
    keep(out1Write(&kStartCode, 1));
    WakeOut2();
    keep(out1Write(frame.data, 256));
    // The line is already out of break: this last call only probes the interface's health.
    const FtdiStatus probe = out1Break(false);
    Check(probe);
    // A frame lost while the probe still passes is not a reason for the recovery, but it is
    // worth one line in the log.
    if (probe == kFtdiOk && failed != kFtdiOk && !out1WriteFailed_) {
        out1WriteFailed_ = true;
        post(FailureKind::UsbOut1WriteFailed, failed);
    } else if (failed == kFtdiOk) {
        out1WriteFailed_ = false;
    }
}

void UsbDmxInterface::SendFrame380(const DmxUniverse& sentFrame) {
    const Out1Frame frame(*this, sentFrame);
    bytesWritten = 0;
    Check(out1Break(true));
    Check(out1Break(false));
    Check(out1Write(&kStartCode, 1));
    WakeOut2();
    Check(out1Write(frame.data, 380));
    // The line rests in break until the next frame.
    Check(out1Break(true));
}

void UsbDmxInterface::SendFrame512(const DmxUniverse& sentFrame) {
    const Out1Frame frame(*this, sentFrame);
    Check(out1Break(true));
    Check(out1Break(false));
    Check(out1Write(&kStartCode, 1));
    WakeOut2();
    Check(out1Write(frame.data, 512));
}

void UsbDmxInterface::SendFrame18(const DmxUniverse& sentFrame) {
    const Out1Frame frame(*this, sentFrame);
    bytesWritten = 0;
    Check(out1Break(true));
    Check(out1Break(false));
    Check(out1Write(&kStartCode, 1));
    WakeOut2();
    // Separate writes space the first 18 slots apart for receivers that need time between them.
    for (int k = 0; k < 18; ++k)
        Check(out1Write(frame.data + k, 1));
    Check(out1Write(frame.data + 18, 126));
}

void UsbDmxInterface::SendFrame(OutputMode mode, const DmxUniverse& sentFrame) {
    switch (mode) {
        case kOutputMode256:
            SendFrame256(sentFrame);
            break;
        case kOutputMode380:
            SendFrame380(sentFrame);
            break;
        case kOutputMode512:
            SendFrame512(sentFrame);
            break;
        case kOutputMode18:
            SendFrame18(sentFrame);
            break;
        default:
            break;
    }
}

void UsbDmxInterface::HandleWriteStatus(FtdiStatus status) {
    const std::int32_t index = out1Index.load();
    // While the window thread changes the device, the frame went nowhere on purpose.
    if (status == kFtdiOk || index < 0 || out1Device_ == nullptr)
        return;
    if (opened.exchange(false)) {
        lastError.store(status);
        post(FailureKind::UsbWriteError, status);
    }
    // None while an attempt is still under way, so one per frame at most: an attempt takes the
    // device between two frames, and so cannot end while this frame has it borrowed. A
    // disconnected interface is tried again by the first failing frame after each attempt.
    AskForReconnection(out1Reconnection_);
}

// ---------------------------------------------------------------------------------------------
// Reconnection (OUT 1 and OUT 2)

void UsbDmxInterface::AskForReconnection(Reconnection& r) {
    if (r.underWay.load(std::memory_order_acquire))
        return;
    // The sender has the device borrowed, so no change moves `changes` meanwhile.
    r.askedAt.store(r.changes.load(std::memory_order_relaxed), std::memory_order_relaxed);
    r.underWay.store(true, std::memory_order_release);
    r.asked.set();
}

void UsbDmxInterface::StartReconnection(Reconnection& r) {
    if (r.thread.joinable()) {
        if (!r.stop.load())
            return;
        // Left busy by a stop that did not wait for it: its attempt ends within libftdi's
        // time limits. Its end was signalled after that stop gave up; the next stop must not
        // take that for the new thread's.
        r.thread.join();
        r.ended.waitFor(std::chrono::milliseconds(0));
    }
    r.stop.store(false);
    r.underWay.store(false);
    r.thread = std::thread([this, &r] { ReconnectionLoop(r); });
}

void UsbDmxInterface::StopReconnection(Reconnection& r) {
    if (!r.thread.joinable() || r.stop.load())
        return;
    r.stop.store(true);
    r.asked.set();
    if (r.ended.waitFor(std::chrono::milliseconds(kReconnectionStopLimitMs))) {
        r.thread.join();
        r.underWay.store(false);
    } else {
        ++threadOverruns_;
    }
}

void UsbDmxInterface::ReconnectionLoop(Reconnection& r) {
    for (;;) {
        r.asked.wait();
        if (r.stop.load())
            break;
        if (r.underWay.load(std::memory_order_acquire))
            Reconnect(r);
    }
    r.ended.set();
}

void UsbDmxInterface::Reconnect(Reconnection& r) {
    std::int32_t index = -1;
    std::uint64_t changes = 0;
    std::unique_ptr<FtdiDevice> failed;
    {
        // Waits for the frame in progress only; the frames after it go to no device until the
        // new handle is in. A device the window put in after the sender asked is not the one
        // that failed.
        OutputDeviceSlot::Change change(r.slot);
        changes = r.changes.load(std::memory_order_relaxed);
        if (changes == r.askedAt.load(std::memory_order_relaxed)) {
            index = r.index.load();
            failed = std::move(r.slot.device());
        }
    }
    if (failed) {
        failed->resetDevice();
        failed->close();
        failed.reset();
    }
    std::unique_ptr<FtdiDevice> fresh;
    bool flowOk = false;
    if (index >= 0)
        ConfigureSteps(index, fresh, false, flowOk);
    {
        OutputDeviceSlot::Change change(r.slot);
        if (index >= 0 && changes == r.changes.load(std::memory_order_relaxed) &&
            !r.slot.device() && !r.stop.load()) {
            // A handle whose line settings failed stays too: the next failing frame asks again.
            r.slot.device() = std::move(fresh);
            // Under the change, so the cycle's next frame already sees OUT 1 open and a failure
            // of that frame is reported after this reconnection. OUT 2's sender tells of its
            // first good frame itself.
            if (flowOk && &r == &out1Reconnection_) {
                opened.store(true);
                lastError.store(kUsbReconnected);
                post(FailureKind::UsbReconnected, 0);
            }
        }
    }
    // The window chose another interface meanwhile, or the output is closing.
    if (fresh)
        fresh->close();
    r.underWay.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// OUT 2

void UsbDmxInterface::StartOut2Thread() {
    {
        std::lock_guard lock(out2DoneMutex_);
        out2Done_ = false;
    }
    // Cleared before the thread runs, so that a stop request right after the start is not lost.
    out2Stop.store(false);
    StartReconnection(out2Reconnection_);
    out2Thread_ = std::thread([this] { Out2Loop(); });
    out2Running.store(true);
}

void UsbDmxInterface::Out2Loop() {
    raiseToTimeCritical();
    DmxUniverse sending{};
    bool out2Failing = false;
    do {
        out2Wake_.wait();
        {
            std::lock_guard lock(out2FrameMutex_);
            sending = out2Frame_;
        }
        OutputDeviceSlot::Borrow borrow(out2Slot_);
        // The window thread is changing the device: this frame goes nowhere.
        if (!borrow)
            continue;
        std::unique_ptr<FtdiDevice>& handle = out2Slot_.device();
        const std::int32_t index = out2Index.load();
        if (!handle && !(out2Failing && index >= 0))
            continue;
        // A failed frame is simply lost; the first failure and the return to working writes are
        // reported.
        FtdiStatus failed = kFtdiInvalidHandle;
        if (handle) {
            std::uint32_t written = 0;
            failed = handle->setBreak(true);
            const FtdiStatus steps[] = {handle->setBreak(false),
                                        handle->write(&kStartCode, 1, written),
                                        handle->write(sending.data(), 256, written)};
            for (FtdiStatus status : steps) {
                if (failed == kFtdiOk)
                    failed = status;
            }
        }
        if (failed == kFtdiOk) {
            if (out2Failing) {
                out2Failing = false;
                post(FailureKind::UsbOut2WritesAgain, 0);
            }
            continue;
        }
        if (!out2Failing) {
            out2Failing = true;
            post(FailureKind::UsbOut2WriteFailed, failed);
        }
        // The handle of an interface that was unplugged stays dead: OUT 2's reconnection thread
        // opens the interface again, asked by the first failing frame after each attempt, as
        // OUT 1's does.
        if (index >= 0)
            AskForReconnection(out2Reconnection_);
    } while (!out2Stop.load());
    std::lock_guard lock(out2DoneMutex_);
    out2Done_ = true;
    out2DoneCv_.notify_all();
}

void UsbDmxInterface::StopOut2Thread() {
    if (!out2Thread_.joinable())
        return;
    out2Stop.store(true);
    out2Wake_.set();
    if (!waitDone(out2DoneMutex_, out2DoneCv_, out2Done_, kOut2StopLimitMs))
        ++threadOverruns_;
    out2Thread_.join();
    out2Running.store(false);
    StopReconnection(out2Reconnection_);
}

// ---------------------------------------------------------------------------------------------
// DMX IN

void UsbDmxInterface::InputLoop() {
    while (!inStop_.load()) {
        if (input.ReceivePacket(*inHandle_, messages_) != ReceiveResult::DeviceError)
            continue;
        // An unplugged interface fails every call at once: it is reported once and opened again
        // at a calm pace instead of being asked again and again.
        post(FailureKind::UsbInputLost, kFtdiIoError);
        while (!waitForInputStop(kInputRetryMs)) {
            if (ReopenInput()) {
                post(FailureKind::UsbInputReconnected, 0);
                break;
            }
        }
    }
    std::lock_guard lock(inDoneMutex_);
    inDone_ = true;
    inDoneCv_.notify_all();
}

bool UsbDmxInterface::waitForInputStop(int ms) {
    std::unique_lock lock(inWakeMutex_);
    return inWakeCv_.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return inStop_.load(); });
}

bool UsbDmxInterface::ReopenInput() {
    std::unique_ptr<FtdiDevice> fresh;
    if (driver_.open(inIndex.load(), fresh) != kFtdiOk || !fresh)
        return false;
    if (ConfigureLine(*fresh, true, clock_) != 1) {
        fresh->close();
        return false;
    }
    fresh->setTimeouts(FtdiTimeouts{0, 0, 1000, 0, 200});
    fresh->setEventMask(input.eventMask);
    input.lastErrors = 0;
    input.lastStatus = FtdiCommStatus{};
    std::unique_ptr<FtdiDevice> old;
    {
        std::lock_guard lock(inHandleMutex_);
        old = std::move(inHandle_);
        inHandle_ = std::move(fresh);
    }
    if (old)
        old->close();
    return true;
}

bool UsbDmxInterface::inOpen() const {
    std::lock_guard lock(inHandleMutex_);
    return inHandle_ != nullptr;
}

void UsbDmxInterface::StopInputThread() {
    if (!inThread_.joinable())
        return;
    inStop_.store(true);
    // The receiver may be waiting in a device call; it is released again and again until it has
    // ended, because a call that starts after one release would otherwise wait on.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kInputStopLimitMs);
    bool overrun = false;
    for (;;) {
        {
            std::lock_guard lock(inHandleMutex_);
            if (inHandle_)
                inHandle_->interrupt();
        }
        {
            std::lock_guard lock(inWakeMutex_);
            inWakeCv_.notify_all();
        }
        if (waitDone(inDoneMutex_, inDoneCv_, inDone_, kStopPollMs))
            break;
        if (!overrun && std::chrono::steady_clock::now() > deadline) {
            overrun = true;
            ++threadOverruns_;
        }
    }
    inThread_.join();
}

std::int32_t UsbDmxInterface::OpenStoredInput() {
    const int index = inIndex.load();
    return index < 0 ? 0 : OpenInput(index);
}

std::int32_t UsbDmxInterface::OpenInput(int index) {
    // The thread is stopped before its device is closed, never the other way round.
    StopInputThread();
    inIndex.store(index);
    if (inHandle_) {
        inHandle_->close();
        inHandle_.reset();
    }
    if (index < 0)
        return 0;
    if (driver_.open(index, inHandle_) != kFtdiOk) {
        inHandle_.reset();
        return 0;
    }
    inStop_.store(false);
    FtdiDevice& d = *inHandle_;
    if (const std::int32_t step = ConfigureLine(d, true, clock_); step != 1)
        return step;
    opened.store(true);
    input.lastErrors = 0;
    d.setTimeouts(FtdiTimeouts{0, 0, 1000, 0, 200});
    d.setEventMask(input.eventMask);
    {
        std::lock_guard lock(inDoneMutex_);
        inDone_ = false;
    }
    inThread_ = std::thread([this] { InputLoop(); });
    return deviceCount.load();
}

}  // namespace tarvolin
