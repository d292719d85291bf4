// A small cycle around one or more slots: the analysis values, spectrum, sound block, DMX input,
// working universe and shared detector state that the evaluators read, and a tick that evaluates
// a slot through the evaluator table and stores its output as the cycle's output stage does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "audio/analysis_state.h"
#include "platform/manual_clock.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin::testing {

struct KindFixture {
    AnalysisState analysis;
    std::array<float, 256> spectrum{};
    std::array<std::int16_t, 512> block{};
    DmxUniverse dmxInput{};
    DmxUniverse work{};
    SharedDetectorState shared;
    ManualClock clock;
    EvaluationContext context;

    KindFixture() {
        context.analysis = &analysis;
        context.spectrum = &spectrum;
        context.prevSpectrum = &spectrum;
        context.spectrumSnapshot = &spectrum;
        context.audioBlock = &block;
        context.dmxInput = &dmxInput;
        context.workUniverse = &work;
        context.clock = &clock;
        context.shared = &shared;
        context.periodMs = 20;
        context.slotNumber = 1;
        analysis.cycleCount = 100;
        // Something in every sample, so that Frequency Speed does not read silence by accident.
        block.fill(1000);
    }

    static SymptomSlot makeSlot(int kind, float setting1, float setting2) {
        SymptomSlot slot;
        slot.kind = static_cast<SymptomType>(kind);
        slot.params[kSetting1] = setting1;
        slot.params[kSetting2] = setting2;
        return slot;
    }

    // One evaluation and the output stage's store of trunc(level x F).
    int tick(SymptomSlot& slot, float gate = 1.0f) {
        const Evaluator evaluate = evaluatorTable()[slot.kind];
        EXPECT_NE(evaluate, nullptr) << "kind " << int(slot.kind);
        if (evaluate == nullptr)
            return -1;
        context.gateFactor = gate;
        const float level = evaluate(slot, context);
        const int stored = static_cast<int>(std::trunc(level * gate));
        slot.output() = static_cast<float>(stored);
        return stored;
    }
};

}  // namespace tarvolin::testing
