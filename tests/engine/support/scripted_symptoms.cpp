/*
 * Feeds a cycle with symptoms whose levels a test sets directly. The table holds one row per
 * level, and the shared evaluator looks up each row's level by slot number. The environment keeps
 * pointers into the object given to wire, so that object must outlive its use.
 */
#include "engine/support/scripted_symptoms.h"

#include <cassert>

namespace tarvolin::testing {
namespace {

// The evaluator is a plain function; it reaches the table's script through the one table that
// exists at a time.
ScriptedSymptoms* active = nullptr;
constexpr SymptomType kScriptedKind = 0;

}  // namespace

ScriptedSymptoms::ScriptedSymptoms() {
    assert(active == nullptr);
    active = this;
    evaluators_[kScriptedKind] = &ScriptedSymptoms::evaluate;
    setLevels({0.0f});
}

ScriptedSymptoms::~ScriptedSymptoms() {
    active = nullptr;
}

void ScriptedSymptoms::wire(CycleEnvironment& env) {
    env.symptoms.table = &table;
    env.symptoms.evaluators = &evaluators_;
}

void ScriptedSymptoms::setLevels(const std::vector<float>& levels) {
    levels_ = levels;
    auto guard = table.lock();
    while (guard->count() < static_cast<int>(levels.size()))
        AddSymptom(*guard, guard->count(), kScriptedKind);
    while (guard->count() > static_cast<int>(levels.size()))
        RemoveSymptom(*guard, guard->count() - 1);
}

float ScriptedSymptoms::evaluate(SymptomSlot&, EvaluationContext& context) {
    ScriptedSymptoms& self = *active;
    // Slot 1 triggers the frame hook, so it runs once per pass over the slots.
    if (context.slotNumber == 1 && self.frame)
        self.frame(*context.workUniverse);
    // Slots count from one: slot 1 reads levels_[0].
    const auto k = static_cast<std::size_t>(context.slotNumber - 1);
    return k < self.levels_.size() ? self.levels_[k] : 0.0f;
}

}  // namespace tarvolin::testing
