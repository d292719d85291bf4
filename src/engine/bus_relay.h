// The message bus a show's cycle and device threads post to before the program's own bus exists:
// it forwards to the bus attached later (the main window's, or the headless one of
// tarvolin-cli) and drops what is posted while none is attached.
#pragma once

#include <atomic>
#include <cstdint>

#include "dmx/dmx_messages.h"
#include "dmx/frame_mailbox.h"
#include "engine/message_bus.h"

namespace tarvolin {

class BusRelay final : public MessageBus, public DmxMessageSink {
public:
    // Window thread, while no cycle or device thread sends (before the cycle starts, after it
    // stopped).
    void attach(MessageBus* bus) { target_.store(bus, std::memory_order_release); }
    MessageBus* attached() const { return target_.load(std::memory_order_acquire); }

    // MessageBus: any thread.
    bool post(Message message) override {
        MessageBus* bus = attached();
        return bus && bus->post(std::move(message));
    }
    int send(Message message) override {
        MessageBus* bus = attached();
        return bus ? bus->send(std::move(message)) : 0;
    }
    void cancelPendingSends() override {
        if (MessageBus* bus = attached())
            bus->cancelPendingSends();
    }

    // DmxMessageSink: the driver's reports as engine messages. A received frame goes to the
    // cycle's mailbox and to the window's, and the window is told once until it takes it; the
    // DMX input thread never waits, however long the window thread is busy.
    void post(FailureReport report) override { post(Message{report}); }
    void frameReceived(const DmxUniverse& frame, int count) override {
        if (DmxFrameMailbox* cycle = cycleFrames_.load(std::memory_order_acquire))
            cycle->publish(frame, count);
        windowFrames_.publish(frame, count);
        if (!windowTold_.exchange(true, std::memory_order_acq_rel) &&
            !post(Message{DmxFrameReceived{count, nullptr}}))
            windowTold_.store(false, std::memory_order_release);
    }

    // Before the DMX input starts: where the cycle takes its received frames from.
    void setCycleFrames(DmxFrameMailbox* frames) {
        cycleFrames_.store(frames, std::memory_order_release);
    }
    // Window thread, on a DmxFrameReceived message: the newest received frame, if one arrived since
    // the last.
    bool takeWindowFrame(DmxFrameMailbox::Frame& out) {
        windowTold_.store(false, std::memory_order_release);
        return windowFrames_.take(out);
    }

private:
    std::atomic<MessageBus*> target_{nullptr};
    std::atomic<DmxFrameMailbox*> cycleFrames_{nullptr};
    DmxFrameMailbox windowFrames_;
    std::atomic<bool> windowTold_{false};
};

}  // namespace tarvolin
