// What the graph windows draw, published by the cycle once per cycle while a window reads it: the
// spectrum, the gained level, the sound block, the frame sent and every table entry's ten
// parameters.
//
// Threads: one writer (the cycle) and one reading thread (the window thread), where any number of
// windows may read. The cycle never waits for the window thread, nothing is allocated, and a
// reader always sees one whole cycle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/latest_value.h"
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
    // Rise Detect's display values, laid out as a slot's parameters.
    std::array<float, 10> riseDisplay{};
};

class GraphPublication {
public:
    // Held by each window that reads the snapshot, for as long as it reads; the cycle fills the
    // snapshot only while one is held. Only the count is shared, so a reader may outlive the
    // publication (a window that goes after the show).
    class Reader {
    public:
        Reader() = default;
        Reader(Reader&& other) noexcept = default;
        Reader& operator=(Reader&& other) noexcept {
            if (this != &other) {
                release();
                count_ = std::move(other.count_);
            }
            return *this;
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader() { release(); }

    private:
        friend class GraphPublication;
        explicit Reader(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) {
            count_->fetch_add(1, std::memory_order_relaxed);
        }
        void release() {
            if (count_)
                count_->fetch_sub(1, std::memory_order_relaxed);
            count_.reset();
        }
        std::shared_ptr<std::atomic<int>> count_;
    };

    // Window thread.
    [[nodiscard]] Reader reader() { return Reader(readers_); }
    // Cycle thread: whether any window reads the snapshot.
    bool hasReaders() const { return readers_->load(std::memory_order_relaxed) > 0; }

    // Cycle thread: once the first Rise Detect of the run has shown its display values, also
    // while no window reads them.
    void markRiseShown() { riseShown_.store(true, std::memory_order_relaxed); }
    // Window thread.
    bool riseShown() const { return riseShown_.load(std::memory_order_relaxed); }

    // Cycle thread: the snapshot to fill; publish() hands it over.
    GraphSnapshot& back() { return snapshots_.back(); }
    // Cycle thread: the filled back snapshot becomes the newest one.
    void publish() { snapshots_.publish(); }

    // Window thread: the newest snapshot. It stays valid and unchanged until the next call.
    const GraphSnapshot& latest() {
        snapshots_.take();
        return snapshots_.front();
    }

private:
    LatestValue<GraphSnapshot> snapshots_;
    // Made once with the publication, never on the cycle.
    std::shared_ptr<std::atomic<int>> readers_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> riseShown_{false};
};

}  // namespace tarvolin
