#include "ui/desktop_runtime.h"

#include "engine/message_bus.h"
#include "persistence/config_file.h"
#include "platform/adapters/libftdi_driver.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/linux_sound_player.h"
#include "platform/adapters/ppdev_port.h"
#include "platform/audio_file.h"

namespace tarvolin {

struct DesktopRuntime::OwnDevices {
    LinuxSoundDevices sound;
    std::unique_ptr<FtdiDriver> ftdi = makeLibftdiDriver();
    std::unique_ptr<ParallelPortOpener> ports = makePpdevPortOpener();
    LinuxSoundPlayer player;

    RuntimeDevices view() {
        RuntimeDevices devices;
        devices.sound = &sound;
        devices.ftdi = ftdi.get();
        devices.ports = ports.get();
        devices.player = &player;
        devices.offerAudioFile = [this](std::vector<std::int16_t> samples) {
            sound.setAudioFile("Demo track", std::move(samples));
            return sound.audioFileCard();
        };
        return devices;
    }
};

DesktopRuntime::DesktopRuntime(EngineClock& clock, std::string demoTrack)
    : DesktopRuntime(clock, std::move(demoTrack), std::make_unique<OwnDevices>()) {}

DesktopRuntime::DesktopRuntime(EngineClock& clock, std::string demoTrack,
                               std::unique_ptr<OwnDevices> own)
    : DesktopRuntime(clock, std::move(demoTrack), own->view()) {
    own_ = std::move(own);
}

DesktopRuntime::DesktopRuntime(EngineClock& clock, std::string demoTrack, RuntimeDevices devices)
    : clock_(clock),
      demoTrack_(std::move(demoTrack)),
      devices_(std::move(devices)),
      capture_(*devices_.sound) {
    analysis_.setInputSelector(&capture_);
    // A lost input's text goes to the main window's log (0x503); so does its return.
    capture_.setErrorReporter([this](const std::string& text) { postCaptureText(text); });
    capture_.setRecoveryReporter([this] { postCaptureText(WaveCapture::kInputBack); });
    ProductionParts parts;
    parts.analysis = &analysis_;
    parts.audio = &block_;
    parts.speed = &speed_;
    parts.sound = devices_.player;
    if (devices_.ftdi) {
        usb_ = std::make_unique<UsbDmxInterface>(*devices_.ftdi, clock_, this);
        parts.usb = usb_.get();
    }
    if (devices_.ports) {
        lpt_ = std::make_unique<LptOutput>(*devices_.ports);
        parts.lpt = lpt_.get();
    }
    stages_ = std::make_unique<ProductionStages>(parts);
}

DesktopRuntime::~DesktopRuntime() {
    capture_.Stop();
    if (usb_) {
        usb_->CloseInterfaces();
    }
}

int DesktopRuntime::openInterfaces(const ConfigData& config) {
    if (!usb_) {
        return 0;
    }
    usb_->out1Id = config.out1Id;
    usb_->out2Id = config.out2Id;
    usb_->inId = config.inId;
    // The output windows and the receive settings of the last run; the driver bounds values
    // outside their ranges where it uses them.
    usb_->out1First.store(config.out1First);
    usb_->out1Last.store(config.out1Last);
    usb_->out2First.store(config.out2First);
    usb_->out2Last.store(config.out2Last);
    usb_->input.receiveCount.store(config.receiveCount);
    usb_->input.receiveFirst.store(config.receiveFirst);
    usb_->input.filterOn.store(config.filterOn != 0);
    usb_->input.rejectValue.store(config.rejectValue);
    usb_->input.rejectSlot.store(config.rejectSlot);
    // The driver's own switch, which the cycle sends by, stays off until the last start-up
    // step switches the output on.
    return usb_->OpenInterfaces(interfaces_);
}

void DesktopRuntime::selectParallelPort(int port) {
    if (lpt_) {
        lpt_->SelectLptPort(port);
    }
}

void DesktopRuntime::parallelPortOff() {
    if (lpt_) {
        lpt_->CloseLpt();
    }
}

void DesktopRuntime::closeInterfaces() {
    if (usb_) {
        usb_->CloseInterfaces();
    }
}

void DesktopRuntime::switchDmxInputOff() {
    if (usb_) {
        usb_->OpenInput(-1);
    }
}

bool DesktopRuntime::startDemoTrack(const QueueMessageFn& queue) {
    if (demoTrack_.empty() || !devices_.offerAudioFile) {
        return false;
    }
    std::vector<std::int16_t> samples;
    std::string error;
    if (!ReadAudioFile(demoTrack_, samples, error)) {
        queue(error, "Sound");
        return false;
    }
    const int card = devices_.offerAudioFile(std::move(samples));
    playingDemoTrack_ = card >= 0 && capture_.StartRecord(card, 0) == 0;
    return playingDemoTrack_;
}

void DesktopRuntime::startSound(ConfigData& config, const QueueMessageFn& queue,
                                std::string& startLog) {
    // The card list and its failure are the Audio Setting window's, which calls this after it.
    if (capture_.StartRecord(config.soundDevice, config.inputLine) == 0) {
        return;
    }
    if (config.warningsOn) {
        queue("Could not set sound device.", "Sound");
    }
    startLog += "Could not set sound device.\n";
    config.soundDevice = 0;
    config.inputLine = 0;
    if (capture_.StartRecord(0, 0) == 0) {
        if (config.warningsOn) {
            queue("Default sound device is used.", "Sound");
        }
        startLog += "Default sound device is used.\n";
        return;
    }
    startLog += "Could not set DEFAULT sound device!!!\n\n";
    // Without any sound card the demo track plays as the input, so the show still moves.
    if (startDemoTrack(queue)) {
        startLog += "Demo track is used as the input.\n";
    }
}

void DesktopRuntime::post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    if (bus_) {
        bus_->post(Message{message, wParam, lParam, {}, nullptr});
    }
}

void DesktopRuntime::send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    if (bus_) {
        bus_->send(Message{message, 0, lParam, {}, reinterpret_cast<const void*>(wParam)});
    }
}

void DesktopRuntime::cancelPendingSend() {
    if (bus_) {
        bus_->cancelPendingSends();
    }
}

void DesktopRuntime::superviseSound() {
    capture_.superviseDevice(clock_.tickMs());
}

void DesktopRuntime::postCaptureText(const std::string& text) {
    if (bus_) {
        Message m;
        m.id = kMsgCaptureError;
        m.text = text;
        bus_->post(std::move(m));
    }
}

void DesktopRuntime::returnToMainInput() {
    capture_.selectMainInput();
    analysis_.resetWatch();
}

}  // namespace tarvolin
