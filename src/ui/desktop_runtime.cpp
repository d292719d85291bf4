/*
 * Connects the desktop windows to one Show and the devices it runs on. The devices are either
 * created here or handed in by the caller; in both cases the same constructor builds the Show over
 * them and starts its network outputs. Later calls from the windows are passed on to the Show's
 * outputs, DMX input and sound capture. When sound starts without a recording card, a demo track
 * is offered as a sound card and recorded from instead.
 */
#include "ui/desktop_runtime.h"

#include <cstdio>

#include "audio/wave_capture.h"
#include "dmx/lpt_output.h"
#include "dmx/network_output.h"
#include "dmx/usb_dmx_interface.h"
#include "persistence/config_file.h"
#include "platform/adapters/ableton_link_session.h"
#include "platform/adapters/libftdi_driver.h"
#include "platform/adapters/liblo_osc.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/linux_sound_player.h"
#include "platform/adapters/ola_streaming_connection.h"
#include "platform/adapters/ppdev_port.h"
#include "platform/audio_file.h"

namespace tarvolin {

// The real device adapters, created together and owned as one object. The Show sees them only
// through the pointers of view(), so this object must outlive it.
struct DesktopRuntime::OwnDevices {
    explicit OwnDevices(EngineClock& clock) : osc(clock), link(clock) {}

    LinuxSoundDevices sound;
    std::unique_ptr<FtdiDriver> ftdi = makeLibftdiDriver();
    std::unique_ptr<ParallelPortOpener> ports = makePpdevPortOpener();
    LinuxSoundPlayer player;
    LibloOscEndpoint osc;
    AbletonLinkSession link;

    // The pointers and the captured this refer to this very object, so the result is valid only
    // while it lives at the same address; holding it in a unique_ptr ensures that.
    RuntimeDevices view() {
        RuntimeDevices devices;
        devices.sound = &sound;
        devices.ftdi = ftdi.get();
        devices.ports = ports.get();
        devices.player = &player;
        devices.osc = &osc;
        devices.link = &link;
        devices.ola = MakeOlaStreamingConnector();
        // The samples are moved into the sound devices, and the returned card number is what
        // startDemoTrack records from.
        devices.offerAudioFile = [this](std::vector<std::int16_t> samples) {
            sound.setAudioFile("Demo track", std::move(samples));
            return sound.audioFileCard();
        };
        return devices;
    }
};

// The devices are made first and passed along, because the next constructor needs them alive to
// take their view.
DesktopRuntime::DesktopRuntime(EngineClock& clock, std::string programDirectory,
                               std::string demoTrack)
    : DesktopRuntime(clock, std::move(programDirectory), std::move(demoTrack),
                     std::make_unique<OwnDevices>(clock)) {}

// A delegating constructor cannot initialise members itself, so own_ is set in the body. Until
// then the parameter keeps the devices alive while the Show is built over them.
DesktopRuntime::DesktopRuntime(EngineClock& clock, std::string programDirectory,
                               std::string demoTrack, std::unique_ptr<OwnDevices> own)
    : DesktopRuntime(clock, std::move(programDirectory), std::move(demoTrack), own->view()) {
    own_ = std::move(own);
}

// Takes the devices as plain pointers without owning them; a caller using this constructor
// directly must keep them alive longer than the runtime. offerAudioFile is not passed to the Show,
// as only startDemoTrack uses it.
DesktopRuntime::DesktopRuntime(EngineClock& clock, std::string programDirectory,
                               std::string demoTrack, RuntimeDevices devices)
    : demoTrack_(std::move(demoTrack)), devices_(std::move(devices)) {
    ShowDevices parts;
    parts.sound = devices_.sound;
    parts.ftdi = devices_.ftdi;
    parts.ports = devices_.ports;
    parts.player = devices_.player;
    parts.link = devices_.link;
    parts.resolve = devices_.resolve;
    parts.osc = devices_.osc;
    parts.ola = devices_.ola;
    show_ = std::make_unique<Show>(clock, programDirectory, parts);
    // The Art-Net, sACN and OLA outputs kept in the settings file, as tarvolin-cli sends to them;
    // the Network Output window edits them while the show runs.
    show_->startNetworkOutputs({}, [](const std::string& problem) {
        std::fprintf(stderr, "tarvolin: %s\n", problem.c_str());
    });
}

// Members are destroyed after this body, so own_ is still whole here whatever the order of
// declaration.
DesktopRuntime::~DesktopRuntime() {
    // The show goes before the devices it works over.
    show_.reset();
}

// A foreign configuration is copied in before the outputs are opened; the result of openOutputs is
// returned as it is.
int DesktopRuntime::openInterfaces(const ConfigData& config) {
    // The window hands in the show's own configuration; a copy would be a test's.
    if (&config != &show_->config()) {
        show_->config() = config;
    }
    return show_->openOutputs();
}

void DesktopRuntime::selectParallelPort(int port) {
    show_->lpt()->SelectLptPort(port);
}

void DesktopRuntime::parallelPortOff() {
    show_->lpt()->CloseLpt();
}

void DesktopRuntime::closeInterfaces() {
    show_->usb()->CloseInterfaces();
}

void DesktopRuntime::switchDmxInputOff() {
    show_->usb()->OpenInput(-1);
}

// Returns true only if recording from the track has begun. A missing track path, offer function or
// capture gives false without a message, while a file that cannot be read also queues its error.
bool DesktopRuntime::startDemoTrack(const QueueMessageFn& queue) {
    WaveCapture* capture = show_->capture();
    if (demoTrack_.empty() || !devices_.offerAudioFile || !capture) {
        return false;
    }
    std::vector<std::int16_t> samples;
    std::string error;
    if (!ReadAudioFile(demoTrack_, samples, error)) {
        queue(error, "Sound");
        return false;
    }
    const int card = devices_.offerAudioFile(std::move(samples));
    // A negative card number ends the test before StartRecord is called; StartRecord reports
    // success with 0.
    playingDemoTrack_ = card >= 0 && capture->StartRecord(card, 0) == 0;
    return playingDemoTrack_;
}

// config goes both ways: a foreign one is copied into the Show before the start and receives the
// Show's state afterwards.
void DesktopRuntime::startSound(ConfigData& config, const QueueMessageFn& queue,
                                std::string& startLog) {
    if (&config != &show_->config()) {
        show_->config() = config;
    }
    // The card list and its failure are the Audio Setting window's, which calls this after it.
    const bool recording = show_->startSound(queue, startLog);
    // Brings back what the start may have changed; for the Show's own configuration this is a
    // self-assignment.
    config = show_->config();
    // Without any sound card the demo track plays as the input, so the show still moves.
    if (!recording && startDemoTrack(queue)) {
        // Reached only when no card records and the track did start, so the log does not announce
        // a track that failed.
        startLog += "Demo track is used as the input.\n";
    }
}

}  // namespace tarvolin
