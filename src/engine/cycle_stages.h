// The stages of the processing cycle that the devices and the analysis own: analysis, speed
// limit, the USB and network senders, the parallel port and the sound player. The symptoms and
// the chase player are the cycle's own (its symptom table). The cycle calls them in its fixed
// order; each subsystem plugs in its implementation without touching that order. Every method runs
// on the cycle thread.
#pragma once

#include <cstdint>

#include "scenes/scene_data.h"

namespace tarvolin {

struct EngineState;
struct CycleReport;

class CycleStages {
public:
    virtual ~CycleStages() = default;

    // Gain, clipping count and FFT into state.spectrum; copies the current sound block into
    // state.audioSnapshot.
    virtual void prepareAudio(EngineState& state) { (void)state; }
    // Band levels, averages, equaliser and no-signal watch into state.analysis (which also
    // counts analysis cycles in cycleCount).
    virtual void computeBandLevels(EngineState& state) { (void)state; }
    // The automatic gain's long-term reference takes the current short-term level ("Now").
    virtual void adoptGainReference() {}

    // Adds the analysis' own figures (clipping, gains) to what the cycle publishes for the
    // window thread.
    virtual void reportAnalysis(CycleReport& report) { (void)report; }

    // Limits every channel's change against the previous output while a limit is set.
    virtual void applySpeedLimit(DmxUniverse& work, DmxUniverse& prevOutput) {
        (void)work;
        (void)prevOutput;
    }

    // USB output: non-zero while enabled (the number of interfaces); the frame sender of the
    // output mode; the last write status of OUT 1 and its reset.
    virtual int usbOutputEnabled() { return 0; }
    virtual void sendFrame(int outputMode, const DmxUniverse& frame) {
        (void)outputMode;
        (void)frame;
    }
    virtual std::int32_t lastError() { return 0; }
    virtual void resetLastError() {}

    // The network outputs (Art-Net, sACN): every frame the cycle may send, whether USB output is
    // on or off. Never waits.
    virtual void sendNetworkFrame(const DmxUniverse& frame) { (void)frame; }

    // Channels 1..5 to the parallel port.
    virtual void writeLptLights(const DmxUniverse& frame) { (void)frame; }

    // Asynchronous playback of a sound file and stopping all playback.
    virtual void playSound(const char* fileName) { (void)fileName; }
    virtual void stopAllSounds() {}
};

// The stages of a machine without analysis or devices. The cycle then sends its frames nowhere.
CycleStages& nullCycleStages();

}  // namespace tarvolin
