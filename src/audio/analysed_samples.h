// Which 512 samples of a recording the cycle at a given time analyses, as the capture delivers
// them: the render command simulates the live program with it, sample for sample.
#pragma once

#include <cstdint>

namespace tarvolin {

// The index of the first of the 512 samples the cycle at `tMs` (since the recording began)
// analyses; negative where they begin before the recording (those read as silence).
// - Blocks: the newest complete 512-sample block.
// - Low latency: the newest 512 samples of the 128-sample capture periods delivered by then.
std::int64_t AnalysedSamplesStart(std::int64_t tMs, bool lowLatency);

}  // namespace tarvolin
