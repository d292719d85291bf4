#include "symptoms/evaluator_table.h"

namespace tarvolin {

void registerLevelKinds(EvaluatorTable&) {}

}  // namespace tarvolin
