// The fixed table of a project's symptoms and the operations the main window's commands, the
// project file and the symptom setting window are built from.
//
// Threads: the window side (the window thread, or whichever thread reads a project) edits its own
// copy under the table's lock; every release of the lock hands a copy of the edited table to the
// cycle through a small set of preallocated tables. The cycle takes the newest one at the start
// of a cycle and works on its own copy without any lock, so a window thread that holds the lock
// (or is stalled while holding it) never delays a cycle. The cycle keeps each symptom's running
// state (output, working values, play state) across edits that move it; the window's copy of that
// state is stale and only what setFromWindow writes reaches the cycle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "symptoms/symptom_slot.h"

namespace tarvolin {

// The table's contents. Entry 0 holds no symptom: its kind byte is the count N. Entries 1..N are
// the list rows 0..N-1; entry 55 is the player of the scene window's and the DJ buttons' chases.
struct SymptomTableData {
    // Starts in the state of the start-up clearing: no symptoms, every player at rest.
    SymptomTableData();

    std::array<SymptomSlot, kSymptomEntries> entries;
    // The running symptom number a new symptom takes as its serial; saved with the project.
    std::int32_t symptomCounter = 0;  // SymptomCounter

    int count() const { return entries[0].kind; }
    void setCount(int n) { entries[0].kind = static_cast<SymptomType>(n); }
    SymptomSlot& entry(int n) { return entries[static_cast<std::size_t>(n)]; }
    const SymptomSlot& entry(int n) const { return entries[static_cast<std::size_t>(n)]; }
    // Row r of the symptom list is entry r + 1.
    SymptomSlot& row(int r) { return entry(r + 1); }
    const SymptomSlot& row(int r) const { return entry(r + 1); }
    SymptomSlot& player() { return entry(kPlayerEntry); }
};

class SymptomTable {
public:
    // Holds the table's lock for its lifetime and gives access to the window side's copy. The
    // release hands the edited copy to the cycle.
    class Guard {
    public:
        ~Guard();
        Guard(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;

        SymptomTableData& operator*() const { return *data_; }
        SymptomTableData* operator->() const { return data_; }

    private:
        friend class SymptomTable;
        explicit Guard(SymptomTable& table);
        SymptomTable* table_;
        SymptomTableData* data_;
    };

    SymptomTable();
    ~SymptomTable();
    SymptomTable(const SymptomTable&) = delete;
    SymptomTable& operator=(const SymptomTable&) = delete;

    // Any thread but the cycle's. Blocks only while another window-side operation runs.
    [[nodiscard]] Guard lock() { return Guard(*this); }

    // Cycle thread, once at the start of a cycle: takes the newest edited table, if any, keeping
    // the running state of every symptom that is still there. Never waits and never allocates.
    void takeEdits();
    // Cycle thread: the table the cycle works on.
    SymptomTableData& cycleData() { return *buffers_[cycle_]; }

private:
    static constexpr std::uint8_t kFresh = 0x80;

    void publish();  // with mutex_ held
    void assignIdentities();

    std::mutex mutex_;
    SymptomTableData edit_;
    std::uint32_t nextIdentity_ = 1;
    // Four tables: the one being filled by the window side, the one waiting for the cycle, the
    // cycle's own and the cycle's spare, which it gives back for the waiting one.
    std::array<std::unique_ptr<SymptomTableData>, 4> buffers_;
    std::uint8_t back_ = 0;                 // window side, under mutex_
    std::atomic<std::uint8_t> waiting_{1};  // index, with kFresh until the cycle takes it
    std::uint8_t cycle_ = 2, spare_ = 3;    // cycle thread
};

// Cycle thread: `taken` becomes the table the cycle works on; every symptom of `taken` that
// `current` holds too (the same identity and kind) keeps its running state from `current`, except
// the params the window wrote since. The player entry 55 stays as the cycle left it.
void CarryRunningState(const SymptomTableData& current, SymptomTableData& taken);

// --- Operations (window thread, with the table locked) -----------------------------------------

// All ten params 0, then setting1 102 / setting2 5 overwritten by the kind's catalogue defaults;
// empty target name, all-zero scene; a Time Reloader also gets an all-zero chase with all times 0.
// The kind, the chase of other kinds and the play state stay.
void ResetSymptomDefaults(SymptomSlot& slot, SymptomType kind);

// The main window's "Reset": every symptom 1..N back to its kind's defaults (and without target).
void ResetAllSymptomDefaults(SymptomTableData& table);

// Inserts a new symptom of `kind` at list row `row` (0..N; N appends before the empty last row):
// entries from row+1 on move one place up with every field, the new entry starts as a copy of the
// entry above it, then gets the kind, its defaults and serial = symptomCounter (which is
// incremented). Refused (false, nothing changes) when N is 54 or the row lies beyond N.
bool AddSymptom(SymptomTableData& table, int row, SymptomType kind);

// Removes list row `row` (0..N-1); the entries above it move one place down and the freed top
// entry keeps its stale values. Refused (false) for a row without a symptom.
bool RemoveSymptom(SymptomTableData& table, int row);

struct CopyResult {
    bool done = false;
    // The number the list shows before the kind name of the copy: the next counter value for a
    // copy that takes a new number, else the source's serial. The stored serial is the source's.
    int shownNumber = 0;
};

// Copies row `row` to row row + offset, moving the entries there up as AddSymptom does. With
// `newNumber` the copy is shown with the next symptomCounter value, which is incremented. Refused
// when N is 54, the row has no symptom or row + offset lies outside 0..N.
CopyResult CopySymptom(SymptomTableData& table, int row, int offset, bool newNumber);
// The three list commands built on CopySymptom.
CopyResult CopySymptomRow(SymptomTableData& table, int row);  // offset 1, new number
bool MoveSymptomUp(SymptomTableData& table, int row);         // offset -1, then remove the source
bool MoveSymptomDown(SymptomTableData& table, int row);       // offset 2, then remove the source

// Row `row`'s entry loses its target: scene all 0, chase empty (times 0, -1, ...), no name.
void ClearSlotTarget(SymptomTableData& table, int row);

// A new, empty project: every entry free with setting1 100 / setting2 5, everything else cleared,
// N = 0 and symptomCounter = 0. Play states are not touched.
void ClearSymptomTable(SymptomTableData& table);

// Before a project is read: every entry free with all params 0, scene 0, empty chase; N = 0.
// Target names and the counter are left for the reader to set.
void ClearTableForProjectRead(SymptomTableData& table);

// At program start: the read-clearing, then every entry's player at step 1 and at rest, and
// output 0, setting1 100, setting2 5, modeFlags 0, params 4 and 7 at 0.
void ClearTableAtStartUp(SymptomTableData& table);

}  // namespace tarvolin
