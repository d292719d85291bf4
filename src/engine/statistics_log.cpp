#include "engine/statistics_log.h"

#include <cstdio>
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
    const std::string file = path();
    std::lock_guard lock(mutex_);
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f)
        return;
    std::fputs(stamp, f);
    std::fwrite(first.data(), 1, first.size(), f);
    std::fwrite(second.data(), 1, second.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
}

void StatisticsLog::AppendStatistic(std::string_view text, std::int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    AppendStatisticText(text, digits);
}

}  // namespace tarvolin
