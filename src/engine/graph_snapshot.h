// What the graph windows draw, published by the cycle once per cycle while a window reads it: the
// spectrum, the gained level, the sound block, the frame sent and every table entry's ten
// parameters.
//
// Threads: one writer (the cycle) and one reading thread (the window thread), where any number of
// windows may read. Three preallocated snapshots are swapped by index, so the cycle never waits
// for the window thread, nothing is allocated, and a reader always sees one whole cycle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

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
    // snapshot only while one is held. It must go before the publication does.
    class Reader {
    public:
        Reader() = default;
        Reader(Reader&& other) noexcept
            : publication_(std::exchange(other.publication_, nullptr)) {}
        Reader& operator=(Reader&& other) noexcept {
            std::swap(publication_, other.publication_);
            return *this;
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader() {
            if (publication_)
                publication_->readers_.fetch_sub(1, std::memory_order_relaxed);
        }

    private:
        friend class GraphPublication;
        explicit Reader(GraphPublication& publication) : publication_(&publication) {
            publication.readers_.fetch_add(1, std::memory_order_relaxed);
        }
        GraphPublication* publication_ = nullptr;
    };

    // Window thread.
    [[nodiscard]] Reader reader() { return Reader(*this); }
    // Cycle thread: whether any window reads the snapshot.
    bool hasReaders() const { return readers_.load(std::memory_order_relaxed) > 0; }

    // Cycle thread: once the first Rise Detect of the run has shown its display values, also
    // while no window reads them.
    void markRiseShown() { riseShown_.store(true, std::memory_order_relaxed); }
    // Window thread.
    bool riseShown() const { return riseShown_.load(std::memory_order_relaxed); }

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
    std::atomic<int> readers_{0};
    std::atomic<bool> riseShown_{false};
};

}  // namespace tarvolin
