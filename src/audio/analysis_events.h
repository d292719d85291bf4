// What the analysis reports to the rest of the program: the input switches of the no-signal watch
// (the main window's failure message) and the statistics log. Called on the cycle thread; an
// implementation only queues, it never blocks or opens a dialog.
#pragma once

#include "engine/failure_report.h"

namespace tarvolin {

class AnalysisEvents {
public:
    virtual ~AnalysisEvents() = default;
    // Posts an input switch to the main window.
    virtual void postFailure(FailureReport report) = 0;
    // Appends one line to the statistics log; both texts have static storage.
    virtual void appendStatisticText(const char* first, const char* second) = 0;
};

}  // namespace tarvolin
