// The message bus as the device and analysis code see it: their own small reporting interfaces,
// delivered to the main window's handler through the bus.
#pragma once

#include "audio/analysis_events.h"
#include "dmx/dmx_messages.h"

namespace tarvolin {

class MessageBus;
class StatisticsLog;

// 0x500 failure reports (posted) and 0x508 received frames (sent; the frame is the message's
// data and wParam) of the DMX driver.
class BusDmxMessages final : public DmxMessageSink {
public:
    explicit BusDmxMessages(MessageBus& bus) : bus_(bus) {}
    void post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;
    void send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;
    void cancelPendingSend() override;

private:
    MessageBus& bus_;
};

// The analysis' input-switch reports (posted) and its statistics lines.
class BusAnalysisEvents final : public AnalysisEvents {
public:
    BusAnalysisEvents(MessageBus& bus, StatisticsLog* log) : bus_(bus), log_(log) {}
    void postMessage(std::uint32_t id, std::intptr_t wParam, std::intptr_t lParam) override;
    void appendStatisticText(const char* first, const char* second) override;

private:
    MessageBus& bus_;
    StatisticsLog* log_;
};

}  // namespace tarvolin
