// The DMX driver's reports carried over the engine's message bus: 0x500 posted, 0x508 sent with
// the received frame as its data.
#pragma once

#include "dmx/dmx_messages.h"
#include "engine/message_bus.h"

namespace tarvolin {

class BusMessageSink final : public DmxMessageSink {
public:
    explicit BusMessageSink(MessageBus& bus) : bus_(bus) {}

    void post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override {
        Message m;
        m.id = message;
        m.wParam = wParam;
        m.lParam = lParam;
        bus_.post(std::move(m));
    }
    void send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override {
        Message m;
        m.id = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.data = reinterpret_cast<const void*>(wParam);
        bus_.send(std::move(m));
    }
    void cancelPendingSend() override { bus_.cancelPendingSends(); }

private:
    MessageBus& bus_;
};

}  // namespace tarvolin
