/*
 * Runs the slot loop and the window's list edits against one table on two threads. The cycle
 * thread takes the edits, then evaluates, displays, averages and outputs its own copy, while the
 * main thread changes the list through the table's lock. The threads also share the row states and
 * two atomics, one to end the cycle thread and one to count its finished cycles.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "symptoms/slot_loop.h"
#include "symptoms/slot_output.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

float fullLevel(SymptomSlot& slot, EvaluationContext&) {
    slot.output() = 255.0f;
    return 255.0f;
}

// The window thread edits the list (add, copy, move, rename, remove, clear) while the cycle takes
// the edits and runs the slot loop on its own copy on another thread. Under ThreadSanitizer this
// must report nothing; everywhere it must neither crash nor leave the table inconsistent.
TEST(SlotLoopThreads, WindowEditsWhileTheCycleRuns) {
    auto table = std::make_unique<SymptomTable>();
    EvaluatorTable evaluators{};
    // Rows are added as kAuto and copies keep that kind, so this is the one evaluator the loop
    // needs; the other entries stay null.
    evaluators[kAuto] = fullLevel;
    SymptomRowStates rows;
    rows.setRowControls(true);

    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread cycle([&] {
        auto work = std::make_unique<DmxUniverse>();
        EvaluationContext context;
        context.workUniverse = work.get();
        std::int32_t counter = 0;
        SlotLoopEnvironment environment{&context, &evaluators, &rows, &counter};
        std::array<std::uint8_t, kMaxSymptoms> display{};
        std::array<float, kSymptomEntries> averages{};
        while (!stop.load()) {
            ++counter;
            work->fill(0);
            table->takeEdits();
            SymptomTableData& t = table->cycleData();
            RunSlotLoop(t, environment);
            UpdateSlotDisplay(t, display);
            UpdateSlotAverages(t, averages, cycles.load() + 1);
            ApplySlotOutput(t.player(), 255, 1.0f, *work, 20);
            ASSERT_LE(t.count(), kMaxSymptoms);
            ++cycles;
        }
    });

    // Ends only after 300 edits and 50 finished cycles, so a cycle thread that starts late still
    // meets edits.
    for (int round = 0; round < 300 || cycles.load() < 50; ++round) {
        auto t = table->lock();
        const int n = t->count();
        switch (round % 6) {
            case 0:
                AddSymptom(*t, n, kAuto);
                t->row(t->count() - 1).targetName = (round % 4 == 0) ? "#2" : "##1";
                t->row(t->count() - 1).scene[static_cast<std::size_t>(round % 512)] = 200;
                break;
            case 1:
                CopySymptomRow(*t, n > 0 ? n - 1 : 0);
                break;
            case 2:
                MoveSymptomUp(*t, n - 1);
                break;
            case 3:
                MoveSymptomDown(*t, 0);
                break;
            case 4:
                RemoveSymptom(*t, 0);
                break;
            case 5:
                // Six rounds add two rows and remove one, a net gain of one. The clear at round 5
                // finds one row, the one at round 65 finds ten.
                if (round % 60 == 5)
                    ClearSymptomTable(*t);
                break;
        }
        rows.set(round % kMaxSymptoms, static_cast<RowState>(round % 3));
        ASSERT_LE(t->count(), kMaxSymptoms);
    }
    stop = true;
    cycle.join();
    EXPECT_GE(cycles.load(), 50);
}

}  // namespace
}  // namespace tarvolin
