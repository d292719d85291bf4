// How `tarvolin-cli run` tells of its devices' failures and recoveries: one line on standard
// error for each report of the interfaces and the no-signal watch, and the statistics log's line
// for it as the desktop program writes it; the sound capture's texts go to the log.
#pragma once

#include <cstdio>

#include "engine/message.h"
#include "engine/statistics_log.h"

namespace tarvolin::cli {

class DeviceReports {
public:
    explicit DeviceReports(StatisticsLog& log, std::FILE* err = stderr) : log_(log), err_(err) {}

    // Main thread (the receiving side of the bus). Handles failure reports, the USB output's
    // write statuses and capture errors; false for any other message.
    bool handle(const Message& message);

private:
    StatisticsLog& log_;
    std::FILE* err_;
};

}  // namespace tarvolin::cli
