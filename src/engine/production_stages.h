// The stages the live program and the renderer run with: the analysis of the capture's (or a
// file's) newest block, the USB senders with the speed limit, the parallel-port lights and the
// test-tone player. Every part is optional; a missing part does nothing (no capture: an all-zero
// block; no interface: USB output off).
#pragma once

#include <array>
#include <cstdint>

#include "engine/cycle_stages.h"
#include "engine/engine_state.h"

namespace tarvolin {

class AudioAnalysis;
class WaveCapture;
class UsbDmxInterface;
class SpeedTables;
class LptOutput;
class SoundPlayer;
class NetworkOutputHandover;

// Where the cycle takes its sound block from; WaveCapture is one, a file player in simulated
// time another. Cycle thread.
class AudioBlockSource {
public:
    virtual ~AudioBlockSource() = default;
    virtual void copyCurrentBlock(std::array<std::int16_t, kAudioBlockSamples>& out) = 0;
    // Where the newest sample of the block copied last stands, in low-latency analysis; unknown
    // otherwise.
    virtual SampleDelivery lastDelivery() const { return {}; }
};

// The live capture as a block source.
class CaptureBlockSource final : public AudioBlockSource {
public:
    explicit CaptureBlockSource(const WaveCapture& capture) : capture_(capture) {}
    void copyCurrentBlock(std::array<std::int16_t, kAudioBlockSamples>& out) override;
    SampleDelivery lastDelivery() const override { return delivery_; }

private:
    const WaveCapture& capture_;
    SampleDelivery delivery_;
};

struct ProductionParts {
    AudioAnalysis* analysis = nullptr;
    AudioBlockSource* audio = nullptr;
    UsbDmxInterface* usb = nullptr;
    const SpeedTables* speed = nullptr;
    LptOutput* lpt = nullptr;
    SoundPlayer* sound = nullptr;
    NetworkOutputHandover* network = nullptr;
};

class ProductionStages final : public CycleStages {
public:
    ProductionStages() = default;
    // Decodes the latency test's tone for the player here, so that the cycle only starts it.
    explicit ProductionStages(const ProductionParts& parts);

    void prepareAudio(EngineState& state) override;
    void computeBandLevels(EngineState& state) override;
    void adoptGainReference() override;
    void reportAnalysis(CycleReport& report) override;
    void applySpeedLimit(DmxUniverse& work, DmxUniverse& prevOutput) override;
    int usbOutputEnabled() override;
    void sendFrame(int outputMode, const DmxUniverse& frame) override;
    std::int32_t lastError() override;
    void resetLastError() override;
    void sendNetworkFrame(const DmxUniverse& frame) override;
    void writeLptLights(const DmxUniverse& frame) override;
    void playSound(const char* fileName) override;
    void stopAllSounds() override;

private:
    ProductionParts parts_;
    std::int32_t takenError_ = 0;  // lastError taken from the interface, until it is logged
    bool tonePrepared_ = false;    // the player holds the latency test's tone
};

}  // namespace tarvolin
