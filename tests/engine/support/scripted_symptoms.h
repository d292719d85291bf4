// A small real symptom table for cycle tests: its slots are of one kind whose evaluator runs the
// test's script, so a test decides the symptoms' share of the frame and each slot's level while
// the cycle's own slot loop, player and averages do the rest.
#pragma once

#include <functional>
#include <vector>

#include "engine/processing_tick.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/symptom_table.h"

namespace tarvolin::testing {

class ScriptedSymptoms {
public:
    ScriptedSymptoms();
    ~ScriptedSymptoms();
    ScriptedSymptoms(const ScriptedSymptoms&) = delete;
    ScriptedSymptoms& operator=(const ScriptedSymptoms&) = delete;

    // Lets `env` run this table with the scripted evaluator.
    void wire(CycleEnvironment& env);
    // One scripted slot per level; slot k returns levels[k - 1] every cycle.
    void setLevels(const std::vector<float>& levels);

    // Run by the first slot every cycle with the cycle's working universe.
    std::function<void(DmxUniverse& work)> frame;

    SymptomTable table;

private:
    static float evaluate(SymptomSlot& slot, EvaluationContext& context);

    EvaluatorTable evaluators_{};
    std::vector<float> levels_;
};

}  // namespace tarvolin::testing
