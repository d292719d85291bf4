// The device one USB output sends on, shared by its sender (the processing cycle for OUT 1, OUT 2's
// own thread) and the threads that change it (the window thread; for OUT 1 also its reconnection
// thread). The sender borrows the device for one frame and never waits: while a changer has it,
// that frame goes to no device. A changer takes it only between two frames, waiting for a frame in
// progress to end, and then holds nothing the sender needs while it closes, opens and configures
// interfaces, which over USB takes tens of milliseconds or hangs on a stuck interface.
//
// Threads: one sender (Borrow) and the threads that change the device (Change: the window thread,
// OUT 1's reconnection thread); hasDevice from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ftdi_device.h"

namespace tarvolin {

class OutputDeviceSlot {
public:
    // Sender: the device for one frame, unless the window thread is changing it.
    class Borrow {
    public:
        explicit Borrow(OutputDeviceSlot& slot) : slot_(slot) {
            int expected = kFree;
            borrowed_ = slot_.state_.compare_exchange_strong(
                expected, kSending, std::memory_order_acquire, std::memory_order_relaxed);
        }
        ~Borrow() {
            if (!borrowed_)
                return;
            slot_.release();
            // Wakes a changer that waits for this frame to end. Without one the frame pays one
            // load of the slot's own flag: the library's notify looks at a table of waiters it
            // shares with every other atomic of the program, and makes a system call whenever
            // any thread waits on an atomic that falls on the same entry.
            if (slot_.waiting_.load(std::memory_order_seq_cst) != 0)
                slot_.state_.notify_all();
        }
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;
        // False while the window thread changes the device: send nothing and recover nothing.
        explicit operator bool() const { return borrowed_; }

    private:
        OutputDeviceSlot& slot_;
        bool borrowed_ = false;
    };

    // A changing thread: the device to itself for as long as this lives, after the frame in
    // progress (if any) and another thread's change (if any) have ended.
    class Change {
    public:
        explicit Change(OutputDeviceSlot& slot) : slot_(slot) {
            int expected = kFree;
            if (slot_.state_.compare_exchange_strong(expected, kChanging, std::memory_order_acquire,
                                                     std::memory_order_relaxed))
                return;
            // Counted before the state is looked at again, so that a holder letting go after
            // that look sees the count and wakes this thread.
            slot_.waiting_.fetch_add(1, std::memory_order_seq_cst);
            for (;;) {
                expected = kFree;
                if (slot_.state_.compare_exchange_strong(
                        expected, kChanging, std::memory_order_seq_cst, std::memory_order_seq_cst))
                    break;
                slot_.state_.wait(expected, std::memory_order_seq_cst);
            }
            slot_.waiting_.fetch_sub(1, std::memory_order_relaxed);
        }
        ~Change() {
            slot_.release();
            if (slot_.waiting_.load(std::memory_order_seq_cst) != 0)
                slot_.state_.notify_all();
        }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        OutputDeviceSlot& slot_;
    };

    // The device (null: none), for the holder of a Borrow or a Change only, who may replace it.
    std::unique_ptr<FtdiDevice>& device() { return device_; }
    // Whether a device was in the slot when its last holder let it go.
    bool hasDevice() const { return hasDevice_.load(std::memory_order_acquire); }

private:
    enum : int { kFree, kSending, kChanging };

    void release() {
        hasDevice_.store(device_ != nullptr, std::memory_order_release);
        state_.store(kFree, std::memory_order_seq_cst);
    }

    std::atomic<int> state_{kFree};
    std::atomic<int> waiting_{0};  // changers waiting for the slot
    std::atomic<bool> hasDevice_{false};
    std::unique_ptr<FtdiDevice> device_;
};

}  // namespace tarvolin
