#include <gtest/gtest.h>

#include "symptoms/evaluator_table.h"
#include "symptoms/kinds_without_evaluator.h"

namespace tarvolin {
namespace {

// The list of kinds still waiting for their evaluator must say exactly which table entries are
// empty, so that a kind silently yielding level 0 cannot go unnoticed.
TEST(EvaluatorCoverage, KindsWithoutEvaluatorAreExactlyTheEmptyTableEntries) {
    const EvaluatorTable& table = evaluatorTable();
    for (int kind = 0; kind < kSymptomKinds; ++kind) {
        if (kindHasNoEvaluatorByDesign(kind))
            continue;
        const bool empty = table[static_cast<std::size_t>(kind)] == nullptr;
        EXPECT_EQ(empty, kindAwaitsEvaluator(kind))
            << symptomKindInfo(kind)->name << " (" << kind << ") "
            << (empty ? "has no evaluator but is not listed in kinds_without_evaluator.h"
                      : "has an evaluator now: remove it from kinds_without_evaluator.h");
    }
    for (SymptomType kind : kKindsWithoutEvaluator) {
        if (kind == kNoSymptom)
            break;
        EXPECT_LT(kind, kSymptomKinds);
        EXPECT_FALSE(kindHasNoEvaluatorByDesign(kind)) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace tarvolin
