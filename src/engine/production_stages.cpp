/*
 * Passes each stage of the cycle on to the optional parts given at construction, with a neutral
 * result where a part is absent. Sound travels through EngineState: prepareAudio fills the block
 * and the spectrum, and computeBandLevels reads that spectrum, so it has to come second. The gain
 * calls work on state the analysis itself keeps. The parts are borrowed pointers that must outlive
 * the stages.
 */
#include "engine/production_stages.h"

#include <cstring>
#include <string>

#include "audio/audio_analysis.h"
#include "audio/wave_capture.h"
#include "dmx/lpt_output.h"
#include "dmx/network_output_handover.h"
#include "dmx/speed_limit.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/processing_tick.h"
#include "platform/program_assets.h"
#include "platform/sound_devices.h"

namespace tarvolin {

// PrepareAudioBlock gets the samples as a bare pointer, so no type check would notice a different
// block length; these asserts stop the build instead.
static_assert(kAudioBlockSamples == kCaptureBlockSamples);
static_assert(kAudioBlockSamples == kAnalysisBlockSamples);
static_assert(kSpectrumBins == kAnalysisBins);

void CaptureBlockSource::copyCurrentBlock(std::array<std::int16_t, kAudioBlockSamples>& out) {
    // The delivery is filled by the same call as the block, so lastDelivery() belongs to the
    // samples just copied.
    capture_.copyCurrentBlock(out, &delivery_);
}

ProductionStages::ProductionStages(const ProductionParts& parts) : parts_(parts) {
    if (!parts_.sound)
        return;
    const std::string path = findProgramAsset(kLatencyToneFile);
    // With an empty path prepare() is not called and the flag stays false, which keeps playSound
    // silent.
    tonePrepared_ = !path.empty() && parts_.sound->prepare(path);
}

void ProductionStages::prepareAudio(EngineState& state) {
    if (parts_.audio) {
        parts_.audio->copyCurrentBlock(state.audioSnapshot);
        // Must follow the copy, since it describes the block copied last.
        state.audioDelivery = parts_.audio->lastDelivery();
    } else {
        state.audioSnapshot.fill(0);
        state.audioDelivery = {};
    }
    if (parts_.analysis)
        parts_.analysis->PrepareAudioBlock(state.audioSnapshot.data(), state.spectrum);
}

void ProductionStages::computeBandLevels(EngineState& state) {
    // The cycle goes on in the cycle in which the analysis switched to the reserve input.
    if (parts_.analysis)
        parts_.analysis->ComputeBandLevels(state.spectrum, state.analysis);
}

void ProductionStages::adoptGainReference() {
    if (parts_.analysis) {
        AudioGainState& gain = parts_.analysis->gain();
        // The reference reaches into the analysis, so the new long average stays for later cycles.
        gain.longAvg = gain.shortAvg;
    }
}

void ProductionStages::reportAnalysis(CycleReport& report) {
    if (!parts_.analysis)
        return;
    const AudioGainState& gain = parts_.analysis->gain();
    report.clipCount = gain.clipCount;
    report.autoGainRaw = gain.autoGainRaw;
    report.autoGain = gain.autoGain;
    report.rawLevel = gain.rawLevel;
    report.gainedLevel = gain.gainedLevel;
}

void ProductionStages::applySpeedLimit(DmxUniverse& work, DmxUniverse& prevOutput) {
    if (parts_.speed)
        ApplySpeedLimit(*parts_.speed, work, prevOutput);
}

int ProductionStages::usbOutputEnabled() {
    return parts_.usb ? parts_.usb->interfaceEnabled.load() : 0;
}

void ProductionStages::sendFrame(int outputMode, const DmxUniverse& frame) {
    if (parts_.usb)
        parts_.usb->SendFrame(static_cast<OutputMode>(outputMode), frame);
}

std::int32_t ProductionStages::lastError() {
    // Taking the value clears it in one step, so an error the OUT 1 sender reports between the
    // cycle's read and its reset is not lost.
    if (takenError_ == 0 && parts_.usb)
        takenError_ = parts_.usb->TakeLastError();
    // A held error is returned again on each call without asking the interface, until
    // resetLastError() clears it.
    return takenError_;
}

void ProductionStages::resetLastError() {
    takenError_ = 0;
}

void ProductionStages::sendNetworkFrame(const DmxUniverse& frame) {
    if (parts_.network)
        parts_.network->send(frame);
}

void ProductionStages::writeLptLights(const DmxUniverse& frame) {
    if (parts_.lpt)
        parts_.lpt->WriteLptLights(frame);
}

// The cycle's only sound is the latency test's tone, decoded when the stages were built.
void ProductionStages::playSound(const char* fileName) {
    // The name is compared only once a tone is prepared, and must not be null then; other names
    // play nothing.
    if (parts_.sound && tonePrepared_ && std::strcmp(fileName, kLatencyToneFile) == 0)
        parts_.sound->playPrepared();
}

void ProductionStages::stopAllSounds() {
    if (parts_.sound)
        parts_.sound->stopAll();
}

}  // namespace tarvolin
