#include "audio/analysed_samples.h"

#include "platform/sound_devices.h"

namespace tarvolin {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// The samples recorded by `tNs`. Whole milliseconds give the same count as they always did.
std::int64_t recordedBy(std::int64_t tNs) {
    return tNs * kCaptureRate / kNsPerSecond;
}

}  // namespace

std::int64_t AnalysedSamplesStart(std::int64_t tNs, bool lowLatency) {
    const std::int64_t recorded = recordedBy(tNs);
    if (lowLatency) {
        const std::int64_t delivered = recorded / kCapturePeriodSamples * kCapturePeriodSamples;
        return delivered - kCaptureBlockSamples;
    }
    // Before the first block is complete there is none: -512 reads as silence.
    return (recorded / kCaptureBlockSamples - 1) * kCaptureBlockSamples;
}

SampleDelivery DeliveryAt(std::int64_t tNs) {
    SampleDelivery delivery;
    delivery.known = true;
    delivery.endIndex = recordedBy(tNs) / kCapturePeriodSamples * kCapturePeriodSamples;
    // The moment the period's last sample was recorded, rounded up to the ns.
    delivery.deliveredAt = (delivery.endIndex * kNsPerSecond + kCaptureRate - 1) / kCaptureRate;
    return delivery;
}

}  // namespace tarvolin
