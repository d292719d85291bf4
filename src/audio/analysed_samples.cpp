#include "audio/analysed_samples.h"

#include "platform/sound_devices.h"

namespace tarvolin {

std::int64_t AnalysedSamplesStart(std::int64_t tMs, bool lowLatency) {
    const std::int64_t recorded = tMs * kCaptureRate / 1000;
    if (lowLatency) {
        const std::int64_t delivered = recorded / kCapturePeriodSamples * kCapturePeriodSamples;
        return delivered - kCaptureBlockSamples;
    }
    // Before the first block is complete there is none: -512 reads as silence.
    return (recorded / kCaptureBlockSamples - 1) * kCaptureBlockSamples;
}

}  // namespace tarvolin
