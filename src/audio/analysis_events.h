// What the analysis reports to the rest of the program: the input switches of the no-signal watch
// (the main window's failure message) and the statistics log. Called on the cycle thread; an
// implementation only queues, it never blocks or opens a dialog.
#pragma once

#include <cstdint>

namespace tarvolin {

class AnalysisEvents {
public:
    virtual ~AnalysisEvents() = default;
    // Posts the main window's private message `id` (0x500 for the input switches).
    virtual void postMessage(std::uint32_t id, std::intptr_t wParam, std::intptr_t lParam) = 0;
    // Appends one line to the statistics log.
    virtual void appendStatisticText(const char* first, const char* second) = 0;
};

}  // namespace tarvolin
