/*
 * Turns the results of the beat and tempo trackers into levels for the tempo kinds. An evaluator
 * runs its tracker on the cycle's analysis, compares the tracker's confidence or quality with
 * setting 1, and stores the level it returns as the slot's output. The tracker states live in the
 * shared state, so slots of the same kind read one tracker, and the BPM III kinds all use the same
 * one. Without shared state the level is 0.
 */
#include <algorithm>

#include "symptoms/evaluator_table.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/tempo_trackers.h"

namespace tarvolin {

namespace {

float finish(SymptomSlot& slot, float level) {
    slot.output() = level;
    return level;
}

void setZeroOutputEnable(SymptomSlot& slot, bool on) {
    int flags = slot.modeFlags();
    // Touches this one bit: flags 6 become 7 when on and 6 again when off, so inversion and chase
    // mode survive.
    flags = on ? (flags | kZeroOutputEnable) : (flags & ~kZeroOutputEnable);
    slot.params[kModeFlags] = static_cast<float>(flags);
}

// BPM III with the tempo tracker run once in this cycle; null without shared state or clock.
TempoTracker* bpm3(EvaluationContext& context) {
    if (!context.shared || !context.clock)
        return nullptr;
    TempoTrackers& tempo = context.shared->tempo;
    RunBpm3(tempo.bpm3, tempo.manual, *context.analysis, *context.clock, context.periodMs);
    return &tempo.bpm3;
}

// Marks the tracker when it passes, so Link's Lead proposes only tempos a symptom trusts.
bool qualityPasses(TempoTracker& tr, const SymptomSlot& slot) {
    // The threshold lies one below the setting: 50 passes from quality 49 on.
    const bool passes = tr.quality >= slot.setting1() - 1.0f;
    tr.qualityPassed = tr.qualityPassed || passes;
    return passes;
}

float EvaluateBpmExperimental(SymptomSlot& slot, EvaluationContext& context) {
    if (!context.shared)
        return finish(slot, 0.0f);
    BpmExpState& s = context.shared->tempo.bpmExp;
    RunBpmExp(s, *context.analysis);
    float& hold = slot.params[kW4];
    float level = 0.0f;
    if (slot.setting1() < s.confidence * 8.5f) {
        if (s.result == 255.0f) {
            // The countdown below already runs in this cycle, so setting 2 at 5 gives 6 here and
            // six cycles at 255, this one included.
            hold = slot.setting2() + 1.0f;
        } else {
            level = 1.0f;
        }
    }
    // Runs even when confidence has dropped, so a started pulse finishes, and its 255 replaces the
    // 1 set above.
    if (hold > 0.0f) {
        hold -= 1.0f;
        level = 255.0f;
    }
    return finish(slot, level);
}

float EvaluateBpm2(SymptomSlot& slot, EvaluationContext& context) {
    if (!context.shared)
        return finish(slot, 0.0f);
    Bpm2State& s = context.shared->tempo.bpm2;
    RunBpm2(s, slot, context);
    // With quality 0, a best score of 4 passes a setting of 19 but not 20.
    if (s.bestScore > 3 && slot.setting1() < 5.0f * static_cast<float>(s.bestScore) + s.quality) {
        setZeroOutputEnable(slot, true);
        return finish(slot, s.beat);
    }
    setZeroOutputEnable(slot, false);
    return finish(slot, 0.0f);
}

float EvaluateBpm3(SymptomSlot& slot, EvaluationContext& context) {
    TempoTracker* tr = bpm3(context);
    if (!tr)
        return finish(slot, 0.0f);
    // Copied before the quality test, so the working values stay current while the output is 0.
    slot.params[kW4] = tr->diagnostics[0];
    slot.params[kW5] = tr->diagnostics[1];
    slot.params[kW6] = tr->diagnostics[2];
    slot.params[kW8] = tr->diagnostics[3];
    if (qualityPasses(*tr, slot)) {
        setZeroOutputEnable(slot, true);
        return finish(slot, tr->bpm3Beat);
    }
    setZeroOutputEnable(slot, false);
    return finish(slot, 0.0f);
}

// The tempo scaled by setting2 / 16: 128 and above counts as fast.
float scaledTempo(const TempoTracker& tr, const SymptomSlot& slot) {
    // 16 leaves the tempo unscaled; 120 BPM counts as slow there, but 18 makes it 135, which is
    // fast.
    return slot.setting2() * static_cast<float>(tr.tempoBpm) / 16.0f;
}

float EvaluateBpm3SpeedOutput(SymptomSlot& slot, EvaluationContext& context) {
    TempoTracker* tr = bpm3(context);
    if (!tr || !qualityPasses(*tr, slot))
        return finish(slot, 0.0f);
    // Truncated toward zero into 0..255 (NaN from a damaged setting gives 0).
    return finish(slot, static_cast<float>(SaturatedInt(scaledTempo(*tr, slot), 0, 255)));
}

float EvaluateBpm3FastDetect(SymptomSlot& slot, EvaluationContext& context) {
    TempoTracker* tr = bpm3(context);
    const bool fast = tr && qualityPasses(*tr, slot) && scaledTempo(*tr, slot) >= 128.0f;
    return finish(slot, fast ? 255.0f : 0.0f);
}

float EvaluateBpm3SlowDetect(SymptomSlot& slot, EvaluationContext& context) {
    TempoTracker* tr = bpm3(context);
    // Not the plain opposite of fast: both give 0 when quality fails or setting 2 is NaN.
    const bool slow = tr && qualityPasses(*tr, slot) && scaledTempo(*tr, slot) < 128.0f;
    return finish(slot, slow ? 255.0f : 0.0f);
}

}  // namespace

void registerTempoKinds(EvaluatorTable& table) {
    table[kBpmExperimental] = EvaluateBpmExperimental;
    table[kBpmII] = EvaluateBpm2;
    table[kBpmIIISpeedOutput] = EvaluateBpm3SpeedOutput;
    table[kBpmIIIFastDetect] = EvaluateBpm3FastDetect;
    table[kBpmIIISlowDetect] = EvaluateBpm3SlowDetect;
    table[kBpmIII] = EvaluateBpm3;
}

}  // namespace tarvolin
