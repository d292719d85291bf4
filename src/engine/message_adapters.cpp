#include "engine/message_adapters.h"

#include "engine/message_bus.h"
#include "engine/statistics_log.h"

namespace tarvolin {

void BusDmxMessages::post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    bus_.post(Message{message, wParam, lParam, {}, nullptr});
}

void BusDmxMessages::send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    bus_.send(Message{message, wParam, lParam, {}, reinterpret_cast<const void*>(wParam)});
}

void BusDmxMessages::cancelPendingSend() {
    bus_.cancelPendingSends();
}

void BusAnalysisEvents::postMessage(std::uint32_t id, std::intptr_t wParam, std::intptr_t lParam) {
    bus_.post(Message{id, wParam, lParam, {}, nullptr});
}

void BusAnalysisEvents::appendStatisticText(const char* first, const char* second) {
    if (log_)
        log_->AppendStatisticText(first ? first : "", second ? second : "");
}

}  // namespace tarvolin
