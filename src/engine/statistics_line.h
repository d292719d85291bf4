// The periodic line of the statistics log: the gain control's state and, for every symptom of the
// list, its kind and its running average, so a long unattended run leaves a trace of what each
// symptom did.
#pragma once

#include <string>

#include "engine/engine_state.h"

namespace tarvolin {

struct SymptomTableData;
class SymptomRowStates;

// "VOL: in=…, use=… real=…, PRIZNAKY: " with the report's autoGainRaw, autoGain and rawLevel, then
// per slot in list order the kind's name, "(x)" for a forced row and "(o)" for a muted one (only
// while `rows` shows its row controls; `rows` may be null), ": " and the slot's average from the
// report. The caller holds the table's lock. Window thread.
std::string FormatStatisticsLine(const CycleReport& report, const SymptomTableData& table,
                                 const SymptomRowStates* rows);

}  // namespace tarvolin
