/*
 * Notes each stage call by name in one shared list, so a test can check the order across stages,
 * and keeps copies of the frames and sounds passed in. Scripted durations advance the manual
 * clock, if one is set.
 */
#include "engine/support/recording_stages.h"

#include "platform/manual_clock.h"

namespace tarvolin::testing {

void RecordingStages::prepareAudio(EngineState&) {
    calls.push_back("prepareAudio");
    if (clock && prepareAudioMs > 0)
        clock->advanceMs(prepareAudioMs);
}

void RecordingStages::computeBandLevels(EngineState& state) {
    calls.push_back("computeBandLevels");
    state.analysis.volume = volume;
    ++state.analysis.cycleCount;
}

void RecordingStages::applySpeedLimit(DmxUniverse& work, DmxUniverse&) {
    calls.push_back("applySpeedLimit");
    // Copied before the scripted limit runs, which may change the frame in place.
    speedLimitInputs.push_back(work);
    if (speedLimit)
        speedLimit(work);
}

void RecordingStages::sendFrame(int outputMode, const DmxUniverse& frame) {
    calls.push_back("sendFrame");
    sent.push_back({outputMode, frame});
    if (clock && sendMs > 0)
        clock->advanceMs(sendMs);
}

void RecordingStages::writeLptLights(const DmxUniverse& frame) {
    calls.push_back("writeLptLights");
    lptFrames.push_back(frame);
}

void RecordingStages::playSound(const char* fileName) {
    calls.push_back("playSound");
    sounds.push_back(fileName);
}

}  // namespace tarvolin::testing
