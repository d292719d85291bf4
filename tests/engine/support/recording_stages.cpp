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

void RecordingStages::runSlotLoop(EngineState& state) {
    calls.push_back("runSlotLoop");
    if (slotLoop)
        slotLoop(state);
}

float RecordingStages::slotOutput(int slot) {
    if (slot < 1 || slot > static_cast<int>(slotOutputs.size()))
        return 0.0f;
    return slotOutputs[slot - 1];
}

void RecordingStages::resetPlayer() {
    calls.push_back("resetPlayer");
    ++playerResets;
    playerStep = 1;
}

// A stand-in player: writes column `playerStep` and moves on one column per call.
std::int32_t RecordingStages::playChase(const ChaseData& chase, std::uint8_t level,
                                        DmxUniverse& work) {
    calls.push_back("playChase");
    played.push_back({level, chase.at(0, 1)});
    for (int c = 0; c < kDmxChannels; ++c) {
        if (const std::uint8_t v = chase.at(c, playerStep); v > 0)
            work[c] = v;
    }
    ++playerStep;
    return playerStep;
}

void RecordingStages::applySpeedLimit(DmxUniverse& work, DmxUniverse&) {
    calls.push_back("applySpeedLimit");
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
