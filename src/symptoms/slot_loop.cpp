/*
 * Runs one cycle over the symptom list: RunSlotLoop walks the slots in order, derives a slot's
 * gate factor from the name and output of the slot before it, gets a level and hands both to
 * ApplySlotOutput. Order matters, since a gate must have had its own turn before the next slot
 * reads its output. UpdateSlotDisplay and UpdateSlotAverages only read the outputs left in the
 * table, so they show this cycle only when called after the loop.
 */
#include "symptoms/slot_loop.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "symptoms/slot_output.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin {
namespace {

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

float evaluate(const EvaluatorTable& evaluators, SymptomSlot& slot, EvaluationContext& context) {
    if (slot.kind >= kSymptomKinds)
        return 0.0f;
    const Evaluator evaluator = evaluators[slot.kind];
    return evaluator != nullptr ? evaluator(slot, context) : 0.0f;
}

}  // namespace

// Drops every '#' and lets strtol read the rest in base 0, so "##3" gives 3 and "#0x10" gives 16;
// a name without a leading number, or with one below 1, gives 1.
int GateCountFromName(const std::string& name) {
    // Names are short; a longer one cannot hold a meaningful count past this many characters.
    char digits[64];
    std::size_t n = 0;
    for (char ch : name) {
        if (ch == '#')
            continue;
        if (n + 1 >= sizeof digits)
            break;
        digits[n++] = ch;
    }
    digits[n] = '\0';
    const long value = std::strtol(digits, nullptr, 0);
    if (value < 1)
        return 1;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

SlotLoopResult RunSlotLoop(SymptomTableData& table, SlotLoopEnvironment& environment) {
    SlotLoopResult result;
    EvaluationContext& context = *environment.context;
    const EvaluatorTable& evaluators =
        environment.evaluators != nullptr ? *environment.evaluators : evaluatorTable();
    const SymptomRowStates* rows = environment.rows;
    const bool rowControls = rows != nullptr && rows->rowControls();
    std::int32_t ownCounter = 0;
    std::int32_t& cycleCounter =
        environment.cycleCounter != nullptr ? *environment.cycleCounter : ownCounter;
    DmxUniverse scratch{};
    DmxUniverse& work = context.workUniverse != nullptr ? *context.workUniverse : scratch;
    const int periodMs = context.periodMs;

    float factor = 1.0f;
    int countdown = 0;
    const int count = table.count() < kMaxSymptoms ? table.count() : kMaxSymptoms;
    for (int i = 1; i <= count; ++i) {
        result.slotsVisited = i;
        SymptomSlot& slot = table.entry(i);
        const RowState rowState = rowControls ? rows->get(i - 1) : RowState::None;
        if (rowState == RowState::Muted) {
            // Zeroed here because the evaluator is skipped; the gate countdown stays as it is.
            slot.output() = 0.0f;
            continue;
        }
        if (i >= 2) {
            const SymptomSlot& gate = table.entry(i - 1);
            if (startsWith(gate.targetName, "##")) {
                // Kept because a "##" gate within another gate's reach multiplies with it: 0.5 in
                // force and an output of 51 give 204 / 255 x 0.5 = 0.4. A single "#" replaces the
                // factor instead.
                const float inForce = factor;
                factor = (255.0f - gate.output()) / 255.0f;
                if (countdown > 0)
                    factor *= inForce;
                countdown = GateCountFromName(gate.targetName);
            } else if (startsWith(gate.targetName, "#")) {
                factor = gate.output() / 255.0f;
                countdown = GateCountFromName(gate.targetName);
            } else {
                // After a "#2" gate the countdown is 2 at the first slot, 1 at the second and 0 at
                // the third, where the factor returns to 1.
                --countdown;
                if (countdown <= 0)
                    factor = 1.0f;
            }
        }
        context.slotNumber = i;
        context.gateFactor = factor;
        if (slot.kind == kSubmaster) {
            ApplySlotOutput(slot, std::trunc(slot.setting1()), factor, work, periodMs);
        } else if (slot.kind == kSceneMultiplier) {
            evaluate(evaluators, slot, context);
        } else if (slot.kind == kTimeReloader) {
            slot.output() = 0.0f;
            const float level = factor >= 0.5f ? evaluate(evaluators, slot, context) : 0.0f;
            ApplySlotOutput(slot, level, factor, work, periodMs);
            if (level == kReloadOpenedLevel) {
                // Ends the pass at once, so later slots keep their outputs and slotsVisited stays
                // at this slot.
                result.endedByReload = true;
                break;
            }
        } else {
            const float level = evaluate(evaluators, slot, context);
            ApplySlotOutput(slot, level, factor, work, periodMs);
        }
        if (rowState == RowState::ForcedOn) {
            if (cycleCounter < 20)
                slot.playState.playTrigger = 1;
            else
                cycleCounter = 0;
            // Replaces the evaluated level and bypasses the gate; if this slot is itself a gate,
            // the next slot reads 255.
            slot.output() = 255.0f;
            ApplySlotOutput(slot, 255.0f, 1.0f, work, periodMs);
        }
    }
    return result;
}

void UpdateSlotDisplay(const SymptomTableData& table,
                       std::array<std::uint8_t, kMaxSymptoms>& display) {
    for (int k = 0; k < kMaxSymptoms; ++k) {
        const float v = table.entry(k + 1).output();
        // The negated test also sends NaN to 0, and the upper bound keeps the cast in range; 254.9
        // becomes 254.
        display[static_cast<std::size_t>(k)] = !(v > 0.0f)   ? 0
                                               : v >= 255.0f ? 255
                                                             : static_cast<std::uint8_t>(v);
    }
}

void UpdateSlotAverages(const SymptomTableData& table, std::array<float, kSymptomEntries>& averages,
                        std::int32_t cycleCount) {
    // Before the first analysis cycle (count 0) the formula would divide by zero; treat it like
    // the first cycle.
    const float n = cycleCount < 1 ? 1.0f : static_cast<float>(cycleCount);
    const int count = table.count() < kMaxSymptoms ? table.count() : kMaxSymptoms;
    for (int i = 1; i <= count; ++i) {
        float& avg = averages[static_cast<std::size_t>(i)];
        // Running mean: with n = 4, an average of 100 and an output of 200 it gives (100 x 3 +
        // 200) / 4 = 125.
        avg = (avg * (n - 1.0f) + table.entry(i).output()) / n;
    }
}

}  // namespace tarvolin
