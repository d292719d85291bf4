#include "audio/debug_info.h"

#include <cstdio>

namespace tarvolin {

void DebugInfoRows::SetDebugRow(int row, const char* label, float value) {
    if (row < 0 || row >= kRows)
        return;
    Row& r = rows_[row];
    std::lock_guard<std::mutex> guard(r.lock);
    if (value > r.maximum)
        r.maximum = value;
    if (value < r.minimum)
        r.minimum = value;
    std::snprintf(r.text.data(), r.text.size(), "%s: %3.3f  (%3.1f, %3.1f)", label,
                  static_cast<double>(value), static_cast<double>(r.minimum),
                  static_cast<double>(r.maximum));
}

std::string DebugInfoRows::rowText(int row) const {
    if (row < 0 || row >= kRows)
        return {};
    const Row& r = rows_[row];
    // Only the copy under the lock: the string's allocation would make the cycle wait.
    std::array<char, kTextSize> text;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        text = r.text;
    }
    return std::string(text.data());
}

void DebugInfoRows::resetExtremes() {
    for (Row& r : rows_) {
        std::lock_guard<std::mutex> guard(r.lock);
        r.maximum = 0.0f;
        r.minimum = 1000000.0f;
    }
}

}  // namespace tarvolin
