// The beat kinds' evaluators (Beat Detection I-IV, Rise Detect, Dynamic Range and the two strobe
// enablers) and the envelope trigger they share. Exposed for BPM II, which runs Beat Detection II
// on its own slot, and for tests. Cycle thread only.
#pragma once

#include "symptoms/evaluation_context.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

// Rows of the Debug Info window the beat kinds publish on.
inline constexpr int kDebugRowDynamicRange = 8;
inline constexpr int kDebugRowStroboQuiet = 12;
inline constexpr int kDebugRowStroboEnable = 13;
inline constexpr int kDebugRowStroboLimit = 14;
inline constexpr int kDebugRowStroboSilence = 15;

// The adaptive envelope with a pulse of setting2 + 1 cycles: envelope in W4, hold in W7.
// Returns 0 or 255.
float BeatEnvelopeTrigger(SymptomSlot& slot, float x, float beatAvg);

float EvaluateBeatDetection1(SymptomSlot& slot, EvaluationContext& context);
float EvaluateBeatDetection2(SymptomSlot& slot, EvaluationContext& context);
float EvaluateBeatDetection3(SymptomSlot& slot, EvaluationContext& context);
float EvaluateBeatDetection4(SymptomSlot& slot, EvaluationContext& context);
float EvaluateRiseDetect(SymptomSlot& slot, EvaluationContext& context);
float EvaluateDynamicRange(SymptomSlot& slot, EvaluationContext& context);
float EvaluateStroboEnabler(SymptomSlot& slot, EvaluationContext& context);
float EvaluateStroboEnablerStyler(SymptomSlot& slot, EvaluationContext& context);

}  // namespace tarvolin
