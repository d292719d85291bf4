/*
 * Appends time-stamped lines to a text file and remembers why the latest attempt failed. The file
 * is opened and closed again for each line, so a failure with one line does not stop the next from
 * being tried. One mutex covers the folder, the writing and the failure text; the interval is
 * atomic and is read without it.
 */
#include "engine/statistics_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace tarvolin {

void StatisticsLog::setFolder(std::string folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

std::string StatisticsLog::path() const {
    std::lock_guard lock(mutex_);
    if (folder_.empty())
        return kFileName;
    return folder_ + "/" + kFileName;
}

void StatisticsLog::AppendStatisticText(std::string_view first, std::string_view second) {
    if (interval() == 0)
        return;
    const LocalTime t = clock_->localTime();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d, %02d:%02d:%02d: ", t.month, t.day,
                  t.year % 100, t.hour, t.minute, t.second);
    // path() locks mutex_ itself and a std::mutex cannot be locked twice by one thread, so the
    // name is fetched before the lock below.
    const std::string file = path();
    std::lock_guard lock(mutex_);
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) {
        noteResult(file, errno);
        return;
    }
    bool written = std::fputs(stamp, f) >= 0;
    written = written && std::fwrite(first.data(), 1, first.size(), f) == first.size();
    written = written && std::fwrite(second.data(), 1, second.size(), f) == second.size();
    written = written && std::fputc('\n', f) != EOF;
    // Saved before fclose can change errno. EIO stands in for a zero errno, because noteResult
    // takes 0 as success.
    const int writeError = written ? 0 : errno != 0 ? errno : EIO;
    // The buffered bytes reach the file only here, so a full disk shows here first.
    errno = 0;
    const bool closed = std::fclose(f) == 0;
    noteResult(file, !written ? writeError : closed ? 0 : errno != 0 ? errno : EIO);
}

// The caller holds mutex_. Only the step from an empty failure_ to a filled one prints, so ten
// failures in a row print once, and a success arms the report again.
void StatisticsLog::noteResult(const std::string& file, int error) {
    if (error == 0) {
        failure_.clear();
        return;
    }
    const bool first = failure_.empty();
    failure_ = "\"" + file + "\": " + std::strerror(error);
    if (first) {
        std::fprintf(stderr,
                     "tarvolin: the statistics log %s; its lines are lost until it can be "
                     "written again\n",
                     failure_.c_str());
    }
}

std::string StatisticsLog::writeFailure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void StatisticsLog::AppendStatistic(std::string_view text, std::int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    AppendStatisticText(text, digits);
}

}  // namespace tarvolin
