// The message bus as the analysis sees it: its own small reporting interface, delivered to the
// main window's handler through the bus.
#pragma once

#include "audio/analysis_events.h"

namespace tarvolin {

class MessageBus;
class StatisticsLog;

// The analysis' input-switch reports (posted) and its statistics lines.
class BusAnalysisEvents final : public AnalysisEvents {
public:
    BusAnalysisEvents(MessageBus& bus, StatisticsLog* log) : bus_(bus), log_(log) {}
    void postFailure(FailureReport report) override;
    void appendStatisticText(const char* first, const char* second) override;

private:
    MessageBus& bus_;
    StatisticsLog* log_;
};

}  // namespace tarvolin
