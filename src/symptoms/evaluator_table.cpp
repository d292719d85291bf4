/*
 * Builds the evaluator table on the first call, one family after another over nullptr entries, and
 * returns that same table afterwards.
 */
#include "symptoms/evaluator_table.h"

namespace tarvolin {

const EvaluatorTable& evaluatorTable() {
    static const EvaluatorTable table = [] {
        EvaluatorTable t{};
        registerBeatKinds(t);
        registerTempoKinds(t);
        registerLevelKinds(t);
        registerVolumeKinds(t);
        registerSpecialKinds(t);
        return t;
    }();
    return table;
}

}  // namespace tarvolin
