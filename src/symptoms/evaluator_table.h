// The dispatch of symptom kinds to their evaluators. Each family of kinds registers its own
// evaluators; the table is built once and then only read (by the cycle thread).
#pragma once

#include <array>

#include "symptoms/evaluation_context.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

using EvaluatorTable = std::array<Evaluator, kSymptomKinds>;

// Families of kinds, each in its own file and room.
void registerBeatKinds(EvaluatorTable& table);     // symptoms/beat_kinds.cpp
void registerTempoKinds(EvaluatorTable& table);    // symptoms/tempo_kinds.cpp
void registerLevelKinds(EvaluatorTable& table);    // symptoms/level_kinds.cpp
void registerVolumeKinds(EvaluatorTable& table);   // symptoms/volume_kinds.cpp
void registerSpecialKinds(EvaluatorTable& table);  // symptoms/special_kinds.cpp

// The complete table; entries of kinds still without an evaluator are nullptr.
const EvaluatorTable& evaluatorTable();

}  // namespace tarvolin
