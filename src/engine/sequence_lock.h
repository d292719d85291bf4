// A few values the cycle replaces every cycle and other threads read whole: the writer never
// waits, a reader copies again when a write came in between. The values are atomics their owner
// keeps; the writer stores them with kStore and a reader loads them with kLoad. Those orders hold
// each value between the two counts as the lock needs, with no standalone fence: ThreadSanitizer
// does not follow fences, and GCC warns of every one under it.
//
// Threads: one writer; readers on any other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace tarvolin {

class SequenceLock {
public:
    static constexpr std::memory_order kStore = std::memory_order_release;
    static constexpr std::memory_order kLoad = std::memory_order_acquire;

    // The writer: `store` stores the values, each with kStore.
    template <typename Store>
    void write(Store&& store) {
        const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        // Odd while writing. A reader that loads any value stored after this also sees it.
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        store();
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    // A reader: `load` loads the values, each with kLoad, again until they all come from one
    // write.
    template <typename Load>
    void read(Load&& load) const {
        for (;;) {
            const std::uint32_t before = sequence_.load(std::memory_order_acquire);
            if (before % 2 != 0) {
                // The writer is in the middle of a few stores and never waits: a moment.
                std::this_thread::yield();
                continue;
            }
            load();
            // The loads' acquire keeps this look after them.
            if (sequence_.load(std::memory_order_relaxed) == before)
                return;
        }
    }

private:
    std::atomic<std::uint32_t> sequence_{0};
};

}  // namespace tarvolin
