// Small helpers for the JSON that `tarvolin-cli dump` prints: no library, one line per file.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "scenes/dj_button.h"
#include "scenes/scene_data.h"

namespace tarvolin::cli {

// A JSON string with quotes; control characters and bytes that are not UTF-8 are escaped as
// \u00XX (the bytes then read as the Latin-1 character of that value).
void writeJsonString(std::ostream& out, std::string_view text);
// The shortest decimal that reads back as the same float; null for NaN and infinities, which
// JSON cannot hold.
void writeJsonNumber(std::ostream& out, float value);
// [v1,v2,...] of the 512 channel values.
void writeJsonUniverse(std::ostream& out, const DmxUniverse& values);
// [[column 0],...,[column 21]] of 512 values each.
void writeJsonChaseColumns(std::ostream& out, const ChaseData& chase);
// [t0,...,t21].
void writeJsonChaseTimes(std::ostream& out, const ChaseData& chase);
// {"columns":[...],"times":[...]}.
void writeJsonChase(std::ostream& out, const ChaseData& chase);
// {"active","solo","content","scene","chase","label","fileName"} of one DJ button, as DJ sets and
// projects print them.
void writeJsonDjButton(std::ostream& out, const DjButton& button);

}  // namespace tarvolin::cli
