// Which 512 samples of a recording the cycle at a given time analyses, as the capture delivers
// them: the render command simulates the live program with it, sample for sample.
#pragma once

#include <cstdint>

namespace tarvolin {

// The index of the first of the 512 samples the cycle at `tNs` (since the recording began)
// analyses; negative where they begin before the recording (those read as silence).
// - Blocks: the newest complete 512-sample block.
// - Low latency: the newest 512 samples of the 128-sample capture periods delivered by then.
std::int64_t AnalysedSamplesStart(std::int64_t tNs, bool lowLatency);

// Where the newest analysed sample stands: low-latency analysis leans the cycle's phase onto the
// beat with it.
struct SampleDelivery {
    bool known = false;
    // The recording's index one past the newest sample delivered.
    std::int64_t endIndex = 0;
    // When that sample arrived, on the engine clock's counter.
    std::int64_t deliveredAt = 0;
};

// The delivery the low-latency cycle at `tNs` sees in a recording that starts at 0 and arrives
// in 128-sample periods, each the moment it is complete; the engine clock counts ns.
SampleDelivery DeliveryAt(std::int64_t tNs);

}  // namespace tarvolin
