// The message bus a show's cycle and device threads post to before the program's own bus exists:
// it forwards to the bus attached later (the main window's, or the headless one of
// tarvolin-cli) and drops what is posted while none is attached.
#pragma once

#include <atomic>
#include <cstdint>

#include "dmx/dmx_messages.h"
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
    std::intptr_t send(Message message) override {
        MessageBus* bus = attached();
        return bus ? bus->send(std::move(message)) : 0;
    }
    void cancelPendingSends() override {
        if (MessageBus* bus = attached())
            bus->cancelPendingSends();
    }

    // DmxMessageSink: the driver's reports as engine messages; a received frame travels as the
    // message's data.
    void post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override {
        post(Message{message, wParam, lParam, {}, nullptr});
    }
    void send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override {
        send(Message{message, 0, lParam, {}, reinterpret_cast<const void*>(wParam)});
    }
    void cancelPendingSend() override { cancelPendingSends(); }

private:
    std::atomic<MessageBus*> target_{nullptr};
};

}  // namespace tarvolin
