// The newest value one thread produces, for one reader thread, without a lock: three
// preallocated values swapped by index, so neither side ever waits for the other (a writer
// preempted in the middle of a value never holds the reader up) and nothing is allocated.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tarvolin {

template <typename T>
class NewestValue {
public:
    // Writer thread: the value to fill before publish(). It holds an older value, not
    // necessarily the last one published.
    T& back() { return values_[back_]; }
    // Writer thread: makes back() the newest value; the writer gets another one to fill.
    void publish() {
        back_ =
            middle_.exchange(static_cast<std::uint8_t>(back_ | kFresh), std::memory_order_acq_rel) &
            kIndex;
    }

    // Reader thread: makes the newest value front() when one was published since the last take;
    // false (front() unchanged) otherwise.
    bool take() {
        if ((middle_.load(std::memory_order_relaxed) & kFresh) == 0)
            return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    // Reader thread: the value taken last (a value-initialised T before the first).
    const T& front() const { return values_[front_]; }

private:
    static constexpr std::uint8_t kFresh = 0x80;
    static constexpr std::uint8_t kIndex = 0x03;

    std::array<T, 3> values_{};
    std::uint8_t back_ = 0;                // writer
    std::atomic<std::uint8_t> middle_{1};  // the newest value, with kFresh until taken
    std::uint8_t front_ = 2;               // reader
};

}  // namespace tarvolin
