// What the graph windows draw, published by the cycle once per cycle: the spectrum, the gained
// level, the sound block, the frame sent and every table entry's ten parameters.
//
// Threads: one writer (the cycle) and one reader (the window thread). Three preallocated
// snapshots are swapped by index, so the cycle never waits for the window thread, nothing is
// allocated, and a reader always sees one whole cycle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "scenes/scene_data.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

struct GraphSnapshot {
    std::uint64_t cycleNumber = 0;  // 0: no cycle published yet
    std::array<float, 256> spectrum{};
    std::array<std::int16_t, 512> soundBlock{};
    float gainedLevel = 0.0f;
    DmxUniverse sentFrame{};
    // Indexed by table entry (entry r + 1 is list row r).
    std::array<std::array<float, 10>, kSymptomEntries> slotParams{};
    // Which symptom each entry holds, so that a graph follows its symptom when rows move.
    std::array<std::uint32_t, kSymptomEntries> slotIdentity{};
    // Rise Detect's display values, laid out as a slot's parameters; `riseShown` once one ran.
    std::array<float, 10> riseDisplay{};
    bool riseShown = false;
};

class GraphPublication {
public:
    // Cycle thread: the snapshot to fill; publish() hands it over.
    GraphSnapshot& back() { return snapshots_[back_]; }
    // Cycle thread: the filled back snapshot becomes the newest one.
    void publish() {
        back_ =
            middle_.exchange(static_cast<std::uint8_t>(back_ | kFresh), std::memory_order_acq_rel) &
            kIndex;
    }

    // Window thread: the newest snapshot. It stays valid and unchanged until the next call.
    const GraphSnapshot& latest() {
        if ((middle_.load(std::memory_order_relaxed) & kFresh) != 0)
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return snapshots_[front_];
    }

private:
    static constexpr std::uint8_t kFresh = 0x80;
    static constexpr std::uint8_t kIndex = 0x03;

    std::array<GraphSnapshot, 3> snapshots_{};
    std::uint8_t back_ = 0;                // writer
    std::atomic<std::uint8_t> middle_{1};  // the newest snapshot, with kFresh until taken
    std::uint8_t front_ = 2;               // reader
};

}  // namespace tarvolin
