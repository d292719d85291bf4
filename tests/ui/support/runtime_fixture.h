// Main windows over desktop runtimes. RuntimeFixture: one with one virtual USB-DMX512 interface in
// 512-channel mode and the default mixer as its only sound card: the desktop program as far as the
// DMX windows see it, with the frames the interface is given at hand.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "persistence/config_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "ui/desktop_runtime.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {

// A main window over a desktop runtime the test makes: the window is shut down as its close box
// does and goes before the runtime it stands on.
class RuntimeWindowFixture : public DesktopFixture {
protected:
    void TearDown() override {
        stopRuntime();
        DesktopFixture::TearDown();
    }
    void stopRuntime() {
        if (window)
            window->shutDown();
        window.reset();
        runtime.reset();
    }

    std::unique_ptr<DesktopRuntime> runtime;
};

class RuntimeFixture : public RuntimeWindowFixture {
protected:
    // Starts the runtime and the window over it; `devices` brings what the test adds (a name
    // service, an OLA daemon), the interface and the sound card are the fixture's.
    void startRuntime(RuntimeDevices devices = {}) {
        startRuntime(std::move(devices), fixtureOptions());
    }
    // The same, the window started with `options` (a real-time grant, the cycle's timer).
    void startRuntime(RuntimeDevices devices, DesktopOptions options) {
        ConfigData config;
        config.outputMode = kOutputMode512;
        writeFile("config.dat", SerializeConfig(config));
        ftdi = std::make_unique<VirtualFtdiBus>(clock, 1);
        sound = std::make_unique<ScriptedSoundDevices>(std::vector<ScriptedCard>{
            {"System default mixer", std::vector<std::string>{"Line"}, 0, ""}});
        devices.sound = sound.get();
        devices.ftdi = ftdi.get();
        runtime = std::make_unique<DesktopRuntime>(clock, folder, "", std::move(devices));
        startWindowOver(*runtime, std::move(options));
    }

    std::unique_ptr<VirtualFtdiBus> ftdi;
    std::unique_ptr<ScriptedSoundDevices> sound;
};

}  // namespace tarvolin::testing
