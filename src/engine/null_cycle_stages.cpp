/*
 * Hands every caller the same CycleStages object, built on first use.
 */
#include "engine/cycle_stages.h"

namespace tarvolin {

CycleStages& nullCycleStages() {
    static CycleStages stages;
    return stages;
}

}  // namespace tarvolin
