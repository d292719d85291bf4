// A CycleStages that records which device and analysis stage ran, in order, and lets a test
// script what each does to the cycle's state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cycle_stages.h"
#include "engine/engine_state.h"

namespace tarvolin {
class ManualClock;
}

namespace tarvolin::testing {

class RecordingStages : public CycleStages {
public:
    struct SentFrame {
        int outputMode;
        DmxUniverse frame;
    };

    void prepareAudio(EngineState& state) override;
    void computeBandLevels(EngineState& state) override;
    void applySpeedLimit(DmxUniverse& work, DmxUniverse& prevOutput) override;
    int usbOutputEnabled() override { return usbEnabled; }
    void sendFrame(int outputMode, const DmxUniverse& frame) override;
    std::int32_t lastError() override { return error; }
    void resetLastError() override {
        calls.push_back("resetLastError");
        error = 0;
    }
    void writeLptLights(const DmxUniverse& frame) override;
    void playSound(const char* fileName) override;
    void stopAllSounds() override { calls.push_back("stopAllSounds"); }

    // Script.
    int usbEnabled = 1;
    std::int32_t error = 0;
    float volume = 0;                              // written into the analysis
    std::function<void(DmxUniverse&)> speedLimit;  // default: leaves the frame alone
    double prepareAudioMs = 0;                     // time the analysis takes
    double sendMs = 0;                             // time the send takes
    ManualClock* clock = nullptr;                  // advanced by the two above

    // Record.
    std::vector<std::string> calls;
    std::vector<SentFrame> sent;
    std::vector<DmxUniverse> speedLimitInputs;
    std::vector<DmxUniverse> lptFrames;
    std::vector<std::string> sounds;
};

}  // namespace tarvolin::testing
