// The slot loop of the processing cycle: every symptom of the list, in list order, with the gate
// sources, muted and forced rows, Submaster, Scene Multipler and the Time Reloader's early end;
// and the per-slot results the cycle publishes afterwards (display levels, running averages).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "symptoms/evaluation_context.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/symptom_slot.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {

// State of a row of the symptom list: its row button crossed (forced on) or ringed (muted).
enum class RowState : std::uint8_t { None = 0, ForcedOn = 1, Muted = 2 };

// The row states as the symptom list keeps them. The window thread writes them whenever a row
// button or the master button changes; the cycle reads them once per slot. Each value is read and
// written whole, so no lock is needed. Row r belongs to entry r + 1 and keeps its state when
// symptoms move (the states belong to the list rows, not to the symptoms).
class SymptomRowStates {
public:
    // Any thread.
    void set(int row, RowState state) {
        if (row >= 0 && row < kMaxSymptoms)
            rows_[static_cast<std::size_t>(row)].store(static_cast<std::uint8_t>(state),
                                                       std::memory_order_relaxed);
    }
    RowState get(int row) const {
        if (row < 0 || row >= kMaxSymptoms)
            return RowState::None;
        return static_cast<RowState>(
            rows_[static_cast<std::size_t>(row)].load(std::memory_order_relaxed));
    }
    // Whether the list shows its row controls; without them the row states have no effect.
    void setRowControls(bool shown) { rowControls_.store(shown, std::memory_order_relaxed); }
    bool rowControls() const { return rowControls_.load(std::memory_order_relaxed); }

private:
    std::array<std::atomic<std::uint8_t>, kMaxSymptoms> rows_{};
    std::atomic<bool> rowControls_{false};
};

// What the slot loop works with besides the table. `context` must point at the cycle's analysis
// results and working universe (context.workUniverse, context.periodMs); the loop fills in the
// slot number, the gate factor and the table release for each evaluation.
struct SlotLoopEnvironment {
    EvaluationContext* context = nullptr;
    const EvaluatorTable* evaluators = nullptr;  // nullptr: evaluatorTable()
    const SymptomRowStates* rows = nullptr;      // nullptr: no row controls
    // The cycle's counter, incremented by the cycle before the loop; forced rows restart it.
    std::int32_t* cycleCounter = nullptr;
};

struct SlotLoopResult {
    int slotsVisited = 0;        // slots 1..k the loop reached (muted ones included)
    bool endedByReload = false;  // a Time Reloader asked for the next project and ended the loop
};

// Runs slots 1..N of the cycle's table into context.workUniverse. Cycle thread.
SlotLoopResult RunSlotLoop(SymptomTableData& table, SlotLoopEnvironment& environment);

// The list's level bars: entry k = output of slot k + 1, truncated, for all 54 slots.
// Cycle thread.
void UpdateSlotDisplay(const SymptomTableData& table,
                       std::array<std::uint8_t, kMaxSymptoms>& display);

// Running mean of each slot's output since start-up or the last "Reset", over the analysis cycle
// count `cycleCount` (1 in the first cycle, which sets each average to the slot's output).
// Index i holds slot i (1..N). Cycle thread.
void UpdateSlotAverages(const SymptomTableData& table, std::array<float, kSymptomEntries>& averages,
                        std::int32_t cycleCount);

// The gate count of a gate source's name: the number read after removing every '#' (C-library
// base detection: "0x" hexadecimal, leading 0 octal, up to the first non-digit), at least 1.
// No allocation.
int GateCountFromName(const std::string& name);

}  // namespace tarvolin
