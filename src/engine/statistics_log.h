// The statistics log "statistic.txt": one time-stamped line per device or engine event, written
// only while the configured statistics interval is non-zero. Each line is
// "MM/DD/YY, HH:MM:SS: " followed by the two texts as they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace tarvolin {

class EngineClock;

class StatisticsLog {
public:
    static constexpr const char* kFileName = "statistic.txt";

    // `folder` holds the log file; `clock` gives the local time of each line.
    StatisticsLog(std::string folder, EngineClock& clock)
        : folder_(std::move(folder)), clock_(&clock) {}

    // Seconds between the periodic statistics lines; 0 switches the log off. Any thread.
    void setInterval(std::int32_t seconds) { interval_.store(seconds, std::memory_order_relaxed); }
    std::int32_t interval() const { return interval_.load(std::memory_order_relaxed); }

    // Window thread, before other threads log.
    void setFolder(std::string folder);
    std::string path() const;

    // Any thread; appends one line. A line that cannot be written is lost; the first of a run of
    // such failures is reported once on standard error with the file and the reason, and
    // writeFailure() keeps the reason until a line is written again.
    void AppendStatisticText(std::string_view first, std::string_view second);
    // The text immediately followed by the number as "%d".
    void AppendStatistic(std::string_view text, std::int32_t number);

    // "" while every line was written; else why the last one was not. Any thread.
    std::string writeFailure() const;

private:
    void noteResult(const std::string& file, int error);

    mutable std::mutex mutex_;  // one line at a time, also across threads
    std::string failure_;       // guarded by mutex_
    std::string folder_;
    EngineClock* clock_;
    std::atomic<std::int32_t> interval_{0};
};

}  // namespace tarvolin
