#include "symptoms/evaluator_table.h"

namespace tarvolin {

void registerSpecialKinds(EvaluatorTable&) {}

}  // namespace tarvolin
