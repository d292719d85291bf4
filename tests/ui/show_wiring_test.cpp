// The desktop program as it is assembled: a main window over the show of a desktop runtime with
// virtual USB-DMX512 interfaces and scripted sound cards, driven cycle by cycle on the manual
// clock. Nothing the production wiring provides is set by hand: the configuration comes from
// "config.dat", choices from the menus and keys, sound and DMX packets from the devices.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/wave_capture.h"
#include "audio/windows/audio_settings_dialog.h"
#include "dmx/interface_list.h"
#include "dmx/interface_menus.h"
#include "dmx/network_output.h"
#include "dmx/network_settings.h"
#include "dmx/usb_dmx_interface.h"
#include "persistence/config_file.h"
#include "persistence/project_file.h"
#include "persistence/settings_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "scenes/windows/scene_window.h"
#include "ui/desktop_runtime.h"
#include "ui/dmx_menus.h"
#include "ui/message_box.h"
#include "ui/support/desktop_fixture.h"
#include "ui/support/runtime_fixture.h"

namespace tarvolin::testing {
namespace {

class ShowWiringTest : public RuntimeWindowFixture {
protected:
    // The program started over `interfaces` virtual interfaces and one card with two inputs,
    // with `config` as "config.dat" and `project` (may be empty) on the command line.
    MainWindow& start(const ConfigData& config, int interfaces = 1,
                      const std::string& project = "") {
        stopRuntime();
        writeFile("config.dat", SerializeConfig(config));
        ftdi = std::make_unique<VirtualFtdiBus>(clock, interfaces);
        sound = std::make_unique<ScriptedSoundDevices>(std::vector<ScriptedCard>{
            {"Card", std::vector<std::string>{"Line", "Mic"}, 0, ""},
            {"Busy card", std::vector<std::string>{"Line"}, 0, "Device or resource busy"}});
        RuntimeDevices devices;
        devices.sound = sound.get();
        devices.ftdi = ftdi.get();
        runtime = std::make_unique<DesktopRuntime>(clock, folder, "", devices);
        return startWindowOver(*runtime, fixtureOptions(project));
    }

    // One cycle as the periodic timer runs it, then the window thread handles what it posted.
    void cycle() {
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), window->liveShow().environment());
        QApplication::processEvents();
    }
    // The card's capture hears a steady level on every sample.
    void hear(std::int16_t level) {
        sound->deliver(std::vector<std::int16_t>(kAudioBlockSamples, level));
    }
    std::string log() const { return readFile("statistic.txt"); }

    std::unique_ptr<VirtualFtdiBus> ftdi;
    std::unique_ptr<ScriptedSoundDevices> sound;
};

// A main input below 1.3 x the configured level threshold counts as silent. The threshold of
// config.dat (600) makes a level of 600 silent; the analysis' own start value (370) would not.
TEST_F(ShowWiringTest, SilenceBelowTheConfiguredThresholdSwitchesToTheReserveInputAndReportsIt) {
    ConfigData config;
    ASSERT_EQ(config.adaptThreshold, 600);
    config.reserveInput = 1;
    config.silenceLimit = 60;
    config.statisticsInterval = 10;
    start(config);
    hear(600);
    for (int i = 0; i < 62; ++i) {
        cycle();
    }
    EXPECT_EQ(sound->selections().back(), std::make_pair(0, 1)) << "the reserve input";
    MessageBox* box = window->inputBox();
    ASSERT_NE(box, nullptr) << "the switch is reported";
    EXPECT_NE(log().find("Message (1-usb, 3-thread, 2-close, 4-input, 5-cable reconnect): 4, "
                         "Specifikace: 1"),
              std::string::npos);

    // Both inputs silent: the watch restarts the recording once and logs it, through the window
    // thread: the cycle writes no file.
    for (int i = 0; i < 21; ++i) {
        clock.advanceMs(20);
        ProcessingTick(window->engineState(), window->liveShow().environment());
    }
    const std::string restarted = " -> opakovan StartRecord()Oba vstupy nemaji signal.";
    EXPECT_EQ(log().find(restarted), std::string::npos) << "written by the cycle";
    QApplication::processEvents();
    EXPECT_NE(log().find(restarted), std::string::npos) << log();

    box->button2()->click();  // Cancel
    QApplication::processEvents();
    EXPECT_EQ(sound->selections().back(), std::make_pair(0, 0)) << "the main input again";
}

TEST_F(ShowWiringTest, ACardThatCannotBeOpenedIsReportedToTheLog) {
    ConfigData config;
    config.statisticsInterval = 10;
    start(config);
    messages.shown.clear();
    window->audioWindow()->soundCards().setCurrentIndex(1);
    window->audioWindow()->soundCards().activated(1);
    QApplication::processEvents();
    EXPECT_NE(log().find("OnErrorMessage: Device or resource busy"), std::string::npos) << log();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].title, "Failed to open waveform input device.");
}

TEST_F(ShowWiringTest, InterfacesAndModeChosenFromTheMenusComeBackAtTheNextStart) {
    start(ConfigData{}, 3);
    DmxMenus& menus = window->dmxMenus();
    menus.action(InterfaceMenus::kOut1None + 2)->trigger();  // the second interface
    menus.action(InterfaceMenus::kOut2None + 3)->trigger();  // the third
    menus.action(InterfaceMenus::kMode512)->trigger();
    stopRuntime();

    const ConfigData saved = ParseConfig(readFile("config.dat"));
    EXPECT_EQ(saved.out1Id, InterfaceId("VDMX0002"));
    EXPECT_EQ(saved.out2Id, InterfaceId("VDMX0003"));
    EXPECT_EQ(saved.outputMode, kOutputMode512);

    start(saved, 3);
    const UsbDmxInterface& usb = *window->liveShow().usb();
    EXPECT_EQ(usb.out1Index.load(), 1);
    EXPECT_EQ(usb.out2Index.load(), 2);
    EXPECT_EQ(window->engineState().outputMode.load(), kOutputMode512);
    EXPECT_TRUE(window->dmxMenus().action(InterfaceMenus::kOut1None + 2)->isChecked());
    EXPECT_TRUE(window->dmxMenus().action(InterfaceMenus::kOut2None + 3)->isChecked());
    EXPECT_TRUE(window->dmxMenus().action(InterfaceMenus::kMode512)->isChecked());
}

TEST_F(ShowWiringTest, DmxInputFillsTheSceneWindowsReceiveWindowAndTheProjectKeepsIt) {
    ConfigData config;
    config.inId = InterfaceId("VDMX0002");
    config.receiveFirst = 5;
    config.receiveCount = 24;
    start(config, 2);
    window->sceneSettingAction()->trigger();
    SceneWindow& scene = *window->sceneWindow();
    scene.dmxInBox().setChecked(true);

    std::vector<std::uint8_t> packet{0};  // the start code, then 24 slots
    for (int slot = 1; slot <= 24; ++slot) {
        packet.push_back(static_cast<std::uint8_t>(100 + slot));
    }
    ftdi->unit(1).feedPacket(packet);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scene.scene()[27] == 0 && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents();
    }
    for (int channel = 1; channel <= 32; ++channel) {
        const int expected = channel >= 5 && channel <= 28 ? 100 + channel - 4 : 0;
        EXPECT_EQ(scene.scene()[static_cast<std::size_t>(channel - 1)], expected) << channel;
    }

    dialogs.nextSave = file("dmx-in.tvl");
    ASSERT_EQ(window->onSaveProjectAs(), MainWindow::SaveResult::Saved);
    ProjectDocument read;
    const ProjectReadInfo info =
        ParseProject(readFile("dmx-in.tvl"), ProjectReadOptions{}, read.table, read.records);
    EXPECT_EQ(info.receiveCount, 24);
    EXPECT_EQ(info.receiveFirst, 5);
}

TEST_F(ShowWiringTest, FunctionKeysToggleTheDjButtonsTheCyclePlays) {
    ProjectDocument project;
    DjButton& first = project.records.djButtons[0];
    first.content = kDjScene;
    first.scene[9] = 200;
    first.fileName = "flash.sc";
    writeFile("dj.tvl", SerializeProject(project.table, project.records));
    start(ConfigData{}, 1, file("dj.tvl"));
    window->show();
    QApplication::processEvents();
    auto press = [&](Qt::Key key) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &override);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &down);
    };

    cycle();
    EXPECT_EQ(window->engineState().sentFrame[9], 0);
    press(Qt::Key_F5);
    cycle();
    EXPECT_EQ(window->engineState().sentFrame[9], 200) << "DJ button 1 on";
    press(Qt::Key_F5);
    cycle();
    EXPECT_EQ(window->engineState().sentFrame[9], 0) << "and off again";

    // With "Enable NUM Keyb" the keypad digit 0 toggles the same button.
    for (QAction* item : window->configurationMenu()->actions()) {
        if (ItemText(*item) == QLatin1String("Enable NUM Keyb")) {
            item->trigger();
        }
    }
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_0, Qt::KeypadModifier);
    QApplication::sendEvent(&window->listView(), &digit);
    cycle();
    EXPECT_EQ(window->engineState().sentFrame[9], 200) << "keypad 0";
}

// The receivers kept in the settings file are the desktop's as well as tarvolin-cli's. (No cycle
// runs here: the Art-Net port is shared with the network tests.)
TEST_F(ShowWiringTest, TheNetworkOutputsKeptInTheSettingsFileAreOpened) {
    NetworkSettings kept;
    NetworkOutputConfig artNet;
    ASSERT_EQ(ParseNetworkOutput("artnet 127.0.0.1:3 1 512", artNet), "");
    kept.outputs.push_back(artNet);
    SettingsFile settings;
    StoreNetworkSettings(settings, kept);
    ASSERT_TRUE(settings.save(SettingsFile::PathIn(folder)));
    start(ConfigData{});
    const NetworkOutputs* outputs = window->liveShow().networkOutputs();
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(outputs->outputs().size(), 1u);
    EXPECT_EQ(FormatNetworkOutput(outputs->outputs()[0]->config()), "artnet 127.0.0.1:3 1 512");
}

}  // namespace
}  // namespace tarvolin::testing
