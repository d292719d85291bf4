// The stages the live program runs with. Each later subsystem's stage is wired in here as it
// arrives; until then the stage does nothing, so the cycle analyses an all-zero block and sends
// nowhere.
#pragma once

#include "engine/cycle_stages.h"

namespace tarvolin {

class ProductionStages final : public CycleStages {
public:
    ProductionStages() = default;
};

}  // namespace tarvolin
