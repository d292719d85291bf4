// The sixteen labelled values of the Debug Info window with their extremes. The analysis and a
// few evaluators publish into them on the cycle thread while the window copies the texts on the
// window thread; each row has its own short lock so a text is never read while it is replaced.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace tarvolin {

class DebugInfoRows {
public:
    static constexpr int kRows = 16;
    static constexpr std::size_t kTextSize = 96;

    // Whether the window is open; values are only published while it is. Any thread.
    void setOpen(bool open) { open_.store(open, std::memory_order_relaxed); }
    bool isOpen() const { return open_.load(std::memory_order_relaxed); }

    // Cycle thread. Widens the row's extremes to `value` and sets its text to
    // "label: value  (min, max)". Rows outside 0..15 are ignored.
    void SetDebugRow(int row, const char* label, float value);

    // Window thread. A copy of the row's current text (empty before the first value).
    std::string rowText(int row) const;
    // Window thread ("Reset"): every maximum back to 0 and minimum to 1 000 000; the texts
    // change at the next value.
    void resetExtremes();

private:
    struct Row {
        mutable std::mutex lock;
        std::array<char, kTextSize> text{};
        float maximum = 0.0f;
        float minimum = 1000000.0f;
    };
    std::array<Row, kRows> rows_;
    std::atomic<bool> open_{false};
};

}  // namespace tarvolin
