// The sixteen labelled values of the Debug Info window with their extremes. The analysis and a
// few evaluators publish into them on the cycle thread while the window copies the texts on the
// window thread. The cycle never waits for the window: each row is a sequence lock, which the
// writer never waits for and the reader copies again when a write came in between.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/sequence_lock.h"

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
    // change at the next value. The cycle, which owns the extremes, takes the request there.
    void resetExtremes() { resets_.fetch_add(1, std::memory_order_relaxed); }

private:
    static constexpr std::size_t kTextWords = kTextSize / sizeof(std::uint64_t);
    struct Row {
        SequenceLock sequence;  // the cycle writes the text under it
        std::array<std::atomic<std::uint64_t>, kTextWords> text{};
        // The cycle's.
        float maximum = 0.0f;
        float minimum = 1000000.0f;
        std::uint32_t resetsTaken = 0;
    };
    std::array<Row, kRows> rows_;
    std::atomic<bool> open_{false};
    std::atomic<std::uint32_t> resets_{0};
};

}  // namespace tarvolin
