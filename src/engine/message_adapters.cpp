#include "engine/message_adapters.h"

#include "engine/message_bus.h"
#include "engine/statistics_log.h"

namespace tarvolin {

void BusAnalysisEvents::postMessage(std::uint32_t id, std::intptr_t wParam, std::intptr_t lParam) {
    bus_.post(Message{id, wParam, lParam, {}, nullptr});
}

void BusAnalysisEvents::appendStatisticText(const char* first, const char* second) {
    if (log_)
        log_->AppendStatisticText(first ? first : "", second ? second : "");
}

}  // namespace tarvolin
