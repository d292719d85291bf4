// The devices and analysis of the running desktop program: the sound capture (or the demo track
// when no sound card can be opened), the analysis, the USB-DMX512 interfaces and the stages the
// cycle runs with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_analysis.h"
#include "audio/wave_capture.h"
#include "dmx/dmx_messages.h"
#include "dmx/interface_list.h"
#include "dmx/lpt_output.h"
#include "dmx/speed_limit.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/production_stages.h"
#include "platform/sound_devices.h"
#include "symptoms/shared_detector_state.h"
#include "ui/desktop_services.h"

namespace tarvolin {

class MessageBus;
class EngineClock;
class FtdiDriver;
class ParallelPortOpener;

// The machine's devices a runtime works over, handed in by tests; the runtime does not own them
// and they must outlive it.
struct RuntimeDevices {
    SoundDevices* sound = nullptr;        // required
    FtdiDriver* ftdi = nullptr;           // null: no USB-DMX512 support
    ParallelPortOpener* ports = nullptr;  // null: no parallel port
    SoundPlayer* player = nullptr;        // null: the latency test plays no tone
    // Offers the decoded demo track (22 050 Hz mono) as one more card of `sound` and returns its
    // index, or -1 when it cannot be offered. May be empty: no demo track then.
    std::function<int(std::vector<std::int16_t> samples)> offerAudioFile;
};

class DesktopRuntime final : public DesktopDevices, public DmxMessageSink {
public:
    // The machine's own sound cards, libftdi and the parallel ports. `demoTrack`: the sound file
    // played as the input when no sound card can be opened; empty for none.
    DesktopRuntime(EngineClock& clock, std::string demoTrack);
    // Over the given devices.
    DesktopRuntime(EngineClock& clock, std::string demoTrack, RuntimeDevices devices);
    ~DesktopRuntime() override;

    // The window's bus, once the window exists. Window thread.
    void setBus(MessageBus* bus) { bus_ = bus; }

    CycleStages& stages() { return *stages_; }
    SharedDetectorState& shared() { return shared_; }
    bool playingDemoTrack() const { return playingDemoTrack_; }
    WaveCapture& capture() { return capture_; }
    AudioAnalysis& analysis() { return analysis_; }

    // DesktopDevices.
    int openInterfaces(const ConfigData& config) override;
    void closeInterfaces() override;
    void switchDmxInputOff() override;
    AudioGainSettings* analysisSettings() override { return &analysis_.settings(); }
    NoSignalWatch* noSignalWatch() override { return &analysis_.watch(); }
    void chooseReserveInput(bool on) override { analysis_.chooseReserveInput(on); }
    void returnToMainInput() override;
    void setDebugRows(DebugInfoRows* rows) override { analysis_.setDebugRows(rows); }
    UsbDmxInterface* usbInterface() override { return usb_.get(); }
    const InterfaceList* interfaceList() const override { return &interfaces_; }
    LptOutput* lptOutput() override { return lpt_.get(); }
    SpeedTables* speedTables() override { return &speed_; }
    void selectParallelPort(int port) override;
    void parallelPortOff() override;
    WaveCapture* soundCapture() override { return &capture_; }
    void startSound(ConfigData& config, const QueueMessageFn& queue,
                    std::string& startLog) override;
    SoundPlayer* soundPlayer() override { return devices_.player; }
    void superviseSound() override;

    // DmxMessageSink.
    void post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;
    void send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;
    // The window thread waits for the DMX input thread to end while that thread may be waiting
    // in a send of a received frame: the send gives up, or the two would wait for each other.
    void cancelPendingSend() override;

private:
    struct OwnDevices;
    DesktopRuntime(EngineClock& clock, std::string demoTrack, std::unique_ptr<OwnDevices> own);
    bool startDemoTrack(const QueueMessageFn& queue);
    void postCaptureText(const std::string& text);

    EngineClock& clock_;
    std::string demoTrack_;
    MessageBus* bus_ = nullptr;
    // The production devices; null when they were handed in. Declared before everything that
    // uses them, so they outlive it.
    std::unique_ptr<OwnDevices> own_;
    RuntimeDevices devices_;
    WaveCapture capture_;
    AudioAnalysis analysis_;
    CaptureBlockSource block_{capture_};
    std::unique_ptr<UsbDmxInterface> usb_;
    InterfaceList interfaces_;
    std::unique_ptr<LptOutput> lpt_;
    SharedDetectorState shared_;
    SpeedTables speed_;  // the speed window edits them, the cycle's stages limit with them
    std::unique_ptr<ProductionStages> stages_;
    bool playingDemoTrack_ = false;
};

}  // namespace tarvolin
