// The kinds whose evaluator is not registered yet, in one place. A slot of such a kind yields
// level 0. Remove a kind from this list in the same commit that registers its evaluator: a test
// (tests/symptoms/evaluator_coverage_test.cpp) checks that the list and the evaluator table agree,
// and the list must be empty (only the end mark left) once every family is in.
#pragma once

#include "symptoms/symptom_catalogue.h"

namespace tarvolin {

// Ends with kNoSymptom.
inline constexpr SymptomType kKindsWithoutEvaluator[] = {
    kNoSymptom,
};

// Submaster needs no evaluator: the slot loop takes its level from its first slider (one may
// still be registered for callers that evaluate every kind through the table).
inline constexpr bool kindHasNoEvaluatorByDesign(int kind) {
    return kind == kSubmaster;
}

inline constexpr bool kindAwaitsEvaluator(int kind) {
    for (SymptomType k : kKindsWithoutEvaluator) {
        if (k == kNoSymptom)
            break;
        if (k == kind)
            return true;
    }
    return false;
}

}  // namespace tarvolin
