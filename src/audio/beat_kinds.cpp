/*
 * registerBeatKinds leaves the evaluator table unchanged, so calling it has no effect.
 */
#include "symptoms/evaluator_table.h"

namespace tarvolin {

void registerBeatKinds(EvaluatorTable&) {}

}  // namespace tarvolin
