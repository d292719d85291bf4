// The running desktop program's show over the machine's devices: the sound cards (or the demo
// track when no sound card can be opened), libftdi, the parallel ports and the sound player, or
// over the devices a test hands in. The main window drives the show through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/show.h"
#include "ui/desktop_services.h"

namespace tarvolin {

class EngineClock;
class FtdiDriver;
class OscEndpoint;
class ParallelPortOpener;
class SoundDevices;
class SoundPlayer;

// The machine's devices a runtime works over, handed in by tests; the runtime does not own them
// and they must outlive it.
struct RuntimeDevices {
    SoundDevices* sound = nullptr;        // null: no sound input
    FtdiDriver* ftdi = nullptr;           // null: no USB-DMX512 support
    ParallelPortOpener* ports = nullptr;  // null: no parallel port
    SoundPlayer* player = nullptr;        // null: the latency test plays no tone
    OscEndpoint* osc = nullptr;           // null: no OSC
    LinkSession* link = nullptr;          // null: no Ableton Link
    // Offers the decoded demo track (22 050 Hz mono) as one more card of `sound` and returns its
    // index, or -1 when it cannot be offered. May be empty: no demo track then.
    std::function<int(std::vector<std::int16_t> samples)> offerAudioFile;
    // The name service the network outputs find their receivers with; empty: the system's.
    ResolveIpv4Fn resolve;
    // How OLA outputs reach the local OLA daemon; empty: they are refused.
    OlaConnector ola;
};

class DesktopRuntime final : public DesktopDevices {
public:
    // The machine's own sound cards, libftdi and the parallel ports, with the program folder of
    // "config.dat". `demoTrack`: the sound file played as the input when no sound card can be
    // opened; empty for none.
    DesktopRuntime(EngineClock& clock, std::string programDirectory, std::string demoTrack);
    // Over the given devices.
    DesktopRuntime(EngineClock& clock, std::string programDirectory, std::string demoTrack,
                   RuntimeDevices devices);
    ~DesktopRuntime() override;

    Show& show() { return *show_; }
    CycleStages& stages() { return show_->stages(); }
    bool playingDemoTrack() const { return playingDemoTrack_; }
    AudioAnalysis& analysis() { return show_->analysis(); }

    // DesktopDevices.
    Show* desktopShow() override { return show_.get(); }
    int openInterfaces(const ConfigData& config) override;
    void closeInterfaces() override;
    void switchDmxInputOff() override;
    AudioGainSettings* analysisSettings() override { return &show_->analysis().settings(); }
    NoSignalWatch* noSignalWatch() override { return &show_->analysis().watch(); }
    void chooseReserveInput(bool on) override { show_->chooseReserveInput(on); }
    void returnToMainInput() override { show_->returnToMainInput(); }
    void setDebugRows(DebugInfoRows* rows) override { show_->setDebugRows(rows); }
    UsbDmxInterface* usbInterface() override { return show_->usb(); }
    const InterfaceList* interfaceList() const override { return &show_->interfaces(); }
    LptOutput* lptOutput() override { return show_->lpt(); }
    SpeedTables* speedTables() override { return &show_->speedTables(); }
    void selectParallelPort(int port) override;
    void parallelPortOff() override;
    WaveCapture* soundCapture() override { return show_->capture(); }
    void startSound(ConfigData& config, const QueueMessageFn& queue,
                    std::string& startLog) override;
    SoundPlayer* soundPlayer() override { return show_->soundPlayer(); }
    void superviseSound() override { show_->superviseDevices(); }

private:
    struct OwnDevices;
    DesktopRuntime(EngineClock& clock, std::string programDirectory, std::string demoTrack,
                   std::unique_ptr<OwnDevices> own);
    bool startDemoTrack(const QueueMessageFn& queue);

    std::string demoTrack_;
    // The production devices; null when they were handed in. Declared before the show, so they
    // outlive it.
    std::unique_ptr<OwnDevices> own_;
    RuntimeDevices devices_;
    std::unique_ptr<Show> show_;
    bool playingDemoTrack_ = false;
};

}  // namespace tarvolin
