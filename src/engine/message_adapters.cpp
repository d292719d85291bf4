/*
 * Posts the analysis' failure reports on the bus and writes its text lines to the statistics log,
 * if there is one.
 */
#include "engine/message_adapters.h"

#include "engine/message_bus.h"
#include "engine/statistics_log.h"

namespace tarvolin {

void BusAnalysisEvents::postFailure(FailureReport report) {
    bus_.post(Message{report});
}

void BusAnalysisEvents::appendStatisticText(const char* first, const char* second) {
    if (log_)
        log_->AppendStatisticText(first ? first : "", second ? second : "");
}

}  // namespace tarvolin
