// Detector state shared by all slots of a kind rather than kept per slot: the tempo trackers, the
// band maxima history of Max Power Detect, the volume rings of Volume Rise/Fall/Continuous. Owned
// by the engine, reached by evaluators through EvaluationContext::shared, cycle thread only.
// Each family adds its own member here.
#pragma once

namespace tarvolin {

struct SharedDetectorState {
};

}  // namespace tarvolin
