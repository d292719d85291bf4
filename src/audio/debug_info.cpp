/*
 * Formats each value with its row's running extremes, then passes the text between threads as
 * 64-bit atomic words under the row's sequence lock.
 */
#include "audio/debug_info.h"

#include <cstdio>
#include <cstring>

namespace tarvolin {

// The copy loops move whole words only (96 / 8 = 12), so a remainder would be lost.
static_assert(DebugInfoRows::kTextSize % sizeof(std::uint64_t) == 0);

void DebugInfoRows::SetDebugRow(int row, const char* label, float value) {
    if (row < 0 || row >= kRows)
        return;
    Row& r = rows_[row];
    // Each row compares counts at its own next value, so several resets in between act as one.
    if (const std::uint32_t resets = resets_.load(std::memory_order_relaxed);
        resets != r.resetsTaken) {
        r.resetsTaken = resets;
        r.maximum = 0.0f;
        r.minimum = 1000000.0f;
    }
    // Both tests run: after a reset, 5 becomes maximum and minimum, while -5 leaves the maximum at
    // 0.
    if (value > r.maximum)
        r.maximum = value;
    if (value < r.minimum)
        r.minimum = value;
    std::array<char, kTextSize> text{};
    std::snprintf(text.data(), text.size(), "%s: %3.3f  (%3.1f, %3.1f)", label,
                  static_cast<double>(value), static_cast<double>(r.minimum),
                  static_cast<double>(r.maximum));
    r.sequence.write([&] {
        for (std::size_t w = 0; w < kTextWords; ++w) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + w * sizeof word, sizeof word);
            r.text[w].store(word, SequenceLock::kStore);
        }
    });
}

std::string DebugInfoRows::rowText(int row) const {
    if (row < 0 || row >= kRows)
        return {};
    const Row& r = rows_[row];
    std::array<char, kTextSize> text{};
    // A repeated copy overwrites every word, so nothing of a torn read remains.
    r.sequence.read([&] {
        for (std::size_t w = 0; w < kTextWords; ++w) {
            const std::uint64_t word = r.text[w].load(SequenceLock::kLoad);
            std::memcpy(text.data() + w * sizeof word, &word, sizeof word);
        }
    });
    text.back() = '\0';
    return std::string(text.data());
}

}  // namespace tarvolin
