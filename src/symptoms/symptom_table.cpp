#include "symptoms/symptom_table.h"

#include <climits>

#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

void clearChaseTimes(ChaseData& chase, float time0, float rest) {
    chase.values.fill(0);
    chase.times.fill(rest);
    chase.times[0] = time0;
}

// Makes room at entry n: entries n..N move one place up, from the top down, and entry n ends as a
// copy of entry n - 1. N grows by one. The caller has checked that N < 54.
void openEntry(SymptomTableData& table, int n) {
    const int count = table.count();
    for (int m = count; m >= n; --m)
        table.entry(m + 1) = table.entry(m);
    table.entry(n) = table.entry(n - 1);
    table.setCount(count + 1);
}

}  // namespace

SymptomTableData::SymptomTableData() {
    ClearTableAtStartUp(*this);
}

SymptomTable::Guard::Guard(SymptomTable& table) : table_(&table), data_(&table.edit_) {
    table.mutex_.lock();
}

SymptomTable::Guard::Guard(Guard&& other) noexcept : table_(other.table_), data_(other.data_) {
    other.table_ = nullptr;
}

SymptomTable::Guard::~Guard() {
    if (!table_)
        return;
    table_->publish();
    table_->mutex_.unlock();
}

SymptomTable::SymptomTable() {
    for (auto& buffer : buffers_)
        buffer = std::make_unique<SymptomTableData>();
    waiting_.store(1, std::memory_order_relaxed);
}

SymptomTable::~SymptomTable() = default;

void SymptomTable::assignIdentities() {
    const int count = edit_.count() < kMaxSymptoms ? edit_.count() : kMaxSymptoms;
    for (int n = 1; n <= count; ++n) {
        SymptomSlot& slot = edit_.entry(n);
        if (slot.identity == 0)
            slot.identity = nextIdentity_++;
    }
}

void SymptomTable::publish() {
    assignIdentities();
    // The copy reuses the buffer's text capacity, so after the first few edits it rarely
    // allocates; it happens on the window side in any case.
    *buffers_[back_] = edit_;
    back_ =
        waiting_.exchange(static_cast<std::uint8_t>(back_ | kFresh), std::memory_order_acq_rel) &
        static_cast<std::uint8_t>(~kFresh);
}

void SymptomTable::takeEdits() {
    if ((waiting_.load(std::memory_order_acquire) & kFresh) == 0)
        return;
    // The spare goes back in exchange, so the table the cycle ran until now stays its own while
    // its running state is carried over.
    const std::uint8_t taken =
        waiting_.exchange(spare_, std::memory_order_acq_rel) & static_cast<std::uint8_t>(~kFresh);
    CarryRunningState(*buffers_[cycle_], *buffers_[taken]);
    spare_ = cycle_;
    cycle_ = taken;
}

namespace {

const SymptomSlot* findByIdentity(const SymptomTableData& table, std::uint32_t identity) {
    if (identity == 0)
        return nullptr;
    const int count = table.count() < kMaxSymptoms ? table.count() : kMaxSymptoms;
    for (int n = 1; n <= count; ++n) {
        if (table.entry(n).identity == identity)
            return &table.entry(n);
    }
    return nullptr;
}

void carrySlot(const SymptomSlot& running, SymptomSlot& slot) {
    for (int p = 0; p < static_cast<int>(slot.params.size()); ++p) {
        const auto k = static_cast<std::size_t>(p);
        if (IsCycleParam(p) && slot.windowWrites[k] == running.windowWrites[k])
            slot.params[k] = running.params[k];
    }
    slot.playState = running.playState;
}

}  // namespace

void CarryRunningState(const SymptomTableData& current, SymptomTableData& taken) {
    const int count = taken.count() < kMaxSymptoms ? taken.count() : kMaxSymptoms;
    for (int n = 1; n <= count; ++n) {
        SymptomSlot& slot = taken.entry(n);
        const SymptomSlot* running = findByIdentity(current, slot.identity);
        if (running && running->kind == slot.kind)
            carrySlot(*running, slot);
    }
    const SymptomSlot& player = current.entry(kPlayerEntry);
    SymptomSlot& takenPlayer = taken.entry(kPlayerEntry);
    takenPlayer.params = player.params;
    takenPlayer.playState = player.playState;
}

void ResetSymptomDefaults(SymptomSlot& slot, SymptomType kind) {
    // A symptom back at its defaults starts afresh in the cycle too.
    slot.identity = 0;
    slot.params.fill(0.0f);
    slot.params[kSetting1] = 102.0f;
    slot.params[kSetting2] = 5.0f;
    if (const SymptomKindInfo* info = symptomKindInfo(kind)) {
        slot.params[kSetting1] = info->defaultSetting1;
        slot.params[kSetting2] = info->defaultSetting2;
    }
    slot.targetName.clear();
    slot.scene.fill(0);
    if (kind == kTimeReloader)
        clearChaseTimes(slot.chase, 0.0f, 0.0f);
}

void ResetAllSymptomDefaults(SymptomTableData& table) {
    const int count = table.count() < kMaxSymptoms ? table.count() : kMaxSymptoms;
    for (int n = 1; n <= count; ++n)
        ResetSymptomDefaults(table.entry(n), table.entry(n).kind);
}

bool AddSymptom(SymptomTableData& table, int row, SymptomType kind) {
    const int count = table.count();
    if (count >= kMaxSymptoms || row < 0 || row > count)
        return false;
    const int n = row + 1;
    openEntry(table, n);
    SymptomSlot& slot = table.entry(n);
    slot.kind = kind;
    ResetSymptomDefaults(slot, kind);
    slot.params[kSerial] = static_cast<float>(table.symptomCounter);
    ++table.symptomCounter;
    return true;
}

bool RemoveSymptom(SymptomTableData& table, int row) {
    const int count = table.count();
    if (row < 0 || row >= count)
        return false;
    for (int m = row + 2; m <= count; ++m)
        table.entry(m - 1) = table.entry(m);
    // The freed top entry keeps its stale values, but not the identity of the entry below it.
    table.entry(count).identity = 0;
    table.setCount(count - 1);
    return true;
}

CopyResult CopySymptom(SymptomTableData& table, int row, int offset, bool newNumber) {
    const int count = table.count();
    const int target = row + offset;
    if (count >= kMaxSymptoms || row < 0 || row >= count || target < 0 || target > count)
        return {};
    const int n = target + 1;
    openEntry(table, n);
    // The source's entry number after the move: it moved up when it lay at or above entry n.
    const int source = row + 1 >= n ? row + 2 : row + 1;
    if (offset != 1)
        table.entry(n) = table.entry(source);
    CopyResult result{true, SaturatedInt(table.entry(n).params[kSerial], INT_MIN, INT_MAX)};
    // A copy is a symptom of its own; one that is part of a move keeps the identity, so the
    // moved symptom goes on where it was once the source is removed.
    if (newNumber)
        table.entry(n).identity = 0;
    if (newNumber) {
        result.shownNumber = table.symptomCounter;
        ++table.symptomCounter;
    }
    return result;
}

CopyResult CopySymptomRow(SymptomTableData& table, int row) {
    return CopySymptom(table, row, 1, true);
}

bool MoveSymptomUp(SymptomTableData& table, int row) {
    if (!CopySymptom(table, row, -1, false).done)
        return false;
    // The copy took row - 1, so the source now lies at row + 1.
    return RemoveSymptom(table, row + 1);
}

bool MoveSymptomDown(SymptomTableData& table, int row) {
    if (!CopySymptom(table, row, 2, false).done)
        return false;
    return RemoveSymptom(table, row);
}

void ClearSlotTarget(SymptomTableData& table, int row) {
    if (row < 0 || row + 1 >= kSymptomEntries)
        return;
    SymptomSlot& slot = table.row(row);
    slot.scene.fill(0);
    clearChaseTimes(slot.chase, 0.0f, -1.0f);
    slot.targetName.clear();
}

void ClearSymptomTable(SymptomTableData& table) {
    for (SymptomSlot& slot : table.entries) {
        slot.identity = 0;
        slot.kind = kNoSymptom;
        slot.params.fill(0.0f);
        slot.params[kSetting1] = 100.0f;
        slot.params[kSetting2] = 5.0f;
        slot.scene.fill(0);
        clearChaseTimes(slot.chase, -1.0f, -1.0f);
        slot.targetName.clear();
    }
    table.setCount(0);
    table.symptomCounter = 0;
}

void ClearTableForProjectRead(SymptomTableData& table) {
    for (SymptomSlot& slot : table.entries) {
        slot.identity = 0;
        slot.kind = kNoSymptom;
        slot.params.fill(0.0f);
        slot.scene.fill(0);
        clearChaseTimes(slot.chase, 0.0f, -1.0f);
    }
    table.setCount(0);
}

void ClearTableAtStartUp(SymptomTableData& table) {
    ClearTableForProjectRead(table);
    for (SymptomSlot& slot : table.entries) {
        slot.playState.playStep = 1;
        slot.playState.playTrigger = 0;
        slot.playState.playElapsed = 0.0f;
        slot.playState.playDuration = 0.0f;
        slot.params[kOutput] = 0.0f;
        slot.params[kSetting1] = 100.0f;
        slot.params[kSetting2] = 5.0f;
        slot.params[kModeFlags] = 0.0f;
        slot.params[kW4] = 0.0f;
        slot.params[kW7] = 0.0f;
    }
}

}  // namespace tarvolin
