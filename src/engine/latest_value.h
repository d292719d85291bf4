// The newest value one thread hands to another. The writer fills its own slot and publishes it;
// the reader takes the newest published one when it is ready, and values it missed are simply
// superseded. Three preallocated slots are swapped by index, so neither side ever waits for the
// other or allocates, and a reader always sees one whole value.
//
// Threads: one writer and one reader, each only through its own methods.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tarvolin {

template <typename T>
class LatestValue {
public:
    // Writer: the slot to fill. It keeps what was last written to it three publications ago, so
    // fill every field that matters.
    T& back() { return slots_[back_]; }
    // Writer: the filled back slot becomes the newest value.
    void publish() {
        back_ =
            middle_.exchange(static_cast<std::uint8_t>(back_ | kFresh), std::memory_order_acq_rel) &
            kIndex;
    }

    // Reader: makes the newest value the reader's own, when one was published since the last
    // take; false (and front() unchanged) otherwise.
    bool take() {
        if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    // Reader: the value taken last (a default value before the first). It stays valid and
    // unchanged until the next take.
    T& front() { return slots_[front_]; }

private:
    static constexpr std::uint8_t kFresh = 0x80;
    static constexpr std::uint8_t kIndex = 0x03;

    std::array<T, 3> slots_{};
    std::uint8_t back_ = 0;                // writer
    std::atomic<std::uint8_t> middle_{1};  // the newest value, with kFresh until taken
    std::uint8_t front_ = 2;               // reader
};

}  // namespace tarvolin
