#include "symptoms/evaluator_table.h"

namespace tarvolin {

void registerVolumeKinds(EvaluatorTable&) {}

}  // namespace tarvolin
