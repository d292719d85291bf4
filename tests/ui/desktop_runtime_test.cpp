// The desktop program's devices over virtual USB-DMX512 interfaces and scripted sound cards: the
// interfaces the start-up opens and lists, and the sound input's fall-back from the configured
// card to the default one and, without any card, to the demo track.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave_capture.h"
#include "dmx/dmx_messages.h"
#include "dmx/interface_menus.h"
#include "persistence/config_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "ui/desktop_runtime.h"
#include "ui/dmx_menus.h"
#include "ui/message_box.h"
#include "ui/notice_area.h"
#include "ui/qt_message_bus.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

using Queued = std::vector<std::pair<std::string, std::string>>;

// A 22 050 Hz mono 16-bit WAV file of `samples` samples.
void writeWav(const std::string& path, int samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    auto u32 = [f](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
    };
    auto u16 = [f](std::uint16_t v) {
        std::fputc(v & 0xFF, f);
        std::fputc(v >> 8, f);
    };
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples) * 2;
    std::fputs("RIFF", f);
    u32(36 + bytes);
    std::fputs("WAVEfmt ", f);
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    std::fputs("data", f);
    u32(bytes);
    for (int i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>((i % 64) * 256));
    std::fclose(f);
}

class DesktopRuntimeTest : public DesktopFixture {
protected:
    // A runtime over `interfaces` virtual interfaces and the given cards.
    void makeRuntime(int interfaces, std::vector<ScriptedCard> cards, std::string demoTrack = "") {
        runtime.reset();  // before the devices it works over
        ftdi = std::make_unique<VirtualFtdiBus>(clock, interfaces);
        sound = std::make_unique<ScriptedSoundDevices>(std::move(cards));
        RuntimeDevices devices;
        devices.sound = sound.get();
        devices.ftdi = ftdi.get();
        devices.offerAudioFile = [this](std::vector<std::int16_t> samples) {
            offeredSamples = static_cast<int>(samples.size());
            return sound->addCard({"Demo track", std::nullopt, 0, ""});
        };
        runtime = std::make_unique<DesktopRuntime>(clock, folder, std::move(demoTrack), devices);
    }
    // The main window over the runtime, initialised.
    MainWindow& startOverRuntime() { return startWindowOver(*runtime); }
    // The sound start-up as the main window's start-up runs it, after the Audio Setting window
    // has listed the devices; messages it queues are returned.
    Queued startSound(ConfigData& config) {
        Queued queued;
        startLog = "START";
        runtime->startSound(
            config,
            [&queued](const std::string& text, const std::string& title) {
                queued.emplace_back(text, title);
            },
            startLog);
        return queued;
    }
    void TearDown() override {
        window.reset();
        runtime.reset();
        DesktopFixture::TearDown();
    }

    std::unique_ptr<VirtualFtdiBus> ftdi;
    std::unique_ptr<ScriptedSoundDevices> sound;
    std::unique_ptr<DesktopRuntime> runtime;
    std::string startLog;
    int offeredSamples = -1;
};

ScriptedCard card(const char* name, const char* openError = "") {
    return {name, std::vector<std::string>{"Line", "Mic"}, 0, openError};
}

TEST_F(DesktopRuntimeTest, TheInterfacesFoundAreOpenedCountedAndListedInTheMenus) {
    struct Case {
        int interfaces;
        bool out1ResetFails;  // OUT 1 opens but cannot be configured
        int enabled;
        QStringList out1Items;
    };
    const QStringList two = {"Set output channels", "none", "Virtual USB-DMX512 (01)",
                             "Virtual USB-DMX512 (02)"};
    const Case cases[] = {
        {2, false, 2, two},
        // The half-configured OUT 1 counts as a device, but the output must stay off.
        {2, true, 0, two},
        {0, false, 0, {"Set output channels", "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.interfaces << " interfaces, reset fails " << c.out1ResetFails);
        std::remove(file("statistic.txt").c_str());
        writeFile("config.dat", SerializeConfig([] {
                      ConfigData config;
                      config.statisticsInterval = 10;
                      return config;
                  }()));
        makeRuntime(c.interfaces, {card("System default mixer")});
        if (c.out1ResetFails) {
            ftdi->unit(0).failCalls("reset");
        }
        MainWindow& w = startOverRuntime();
        EXPECT_EQ(w.interfaceEnabled(), c.enabled);
        EXPECT_EQ(runtime->usbInterface()->interfaceEnabled.load(), c.enabled);
        QStringList items;
        for (const QAction* a : w.dmxMenus().out1Menu()->actions()) {
            items << ItemText(*a);
        }
        EXPECT_EQ(items, c.out1Items);
        const QAction* checked = w.dmxMenus().action(
            c.interfaces > 0 ? InterfaceMenus::kOut1None + 1 : InterfaceMenus::kOut1None);
        ASSERT_NE(checked, nullptr);
        EXPECT_TRUE(checked->isChecked());
        // The last start-up steps switch the output on and check "Enable", with or without an
        // interface (without one the output stays off).
        const QAction* enable = w.dmxMenus().action(InterfaceMenus::kEnable);
        const QAction* disable = w.dmxMenus().action(InterfaceMenus::kDisable);
        ASSERT_TRUE(enable && disable);
        EXPECT_TRUE(enable->isChecked());
        EXPECT_FALSE(disable->isChecked());
        EXPECT_NE(readFile("statistic.txt").find("Interface connect: " + std::to_string(c.enabled)),
                  std::string::npos);
        if (c.interfaces > 0) {
            EXPECT_EQ(ftdi->unit(0).count("open"), 1) << "OUT 1 on the first interface";
        }
        w.shutDown();
        window.reset();
        runtime.reset();
    }
}

TEST_F(DesktopRuntimeTest, TheSoundInputFallsBackToTheDefaultCardAndSaysSo) {
    struct Case {
        const char* name;
        std::vector<ScriptedCard> cards;
        int warningsOn;
        Queued queued;
        std::string log;
        int recordingCard;  // -1: none
    };
    const std::string couldNot = "Could not set sound device.";
    const std::string usesDefault = "Default sound device is used.";
    const Case cases[] = {
        {"the configured card opens",
         {card("System default mixer"), card("Card A")},
         1,
         {},
         "START",
         1},
        {"the configured card fails, the default opens",
         {card("System default mixer"), card("Card A", "Device or resource busy")},
         1,
         {{couldNot, "Sound"}, {usesDefault, "Sound"}},
         "STARTCould not set sound device.\nDefault sound device is used.\n",
         0},
        {"the same without warnings",
         {card("System default mixer"), card("Card A", "Device or resource busy")},
         0,
         {},
         "STARTCould not set sound device.\nDefault sound device is used.\n",
         0},
        {"both fail",
         {card("System default mixer", "No server"), card("Card A", "Device or resource busy")},
         1,
         {{couldNot, "Sound"}},
         "STARTCould not set sound device.\nCould not set DEFAULT sound device!!!\n\n",
         -1},
        // The empty card list is the Audio Setting window's to report.
        {"no card at all",
         {},
         1,
         {{couldNot, "Sound"}},
         "STARTCould not set sound device.\nCould not set DEFAULT sound device!!!\n\n",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRuntime(0, c.cards);
        ConfigData config;
        config.soundDevice = 1;
        config.inputLine = 1;
        config.warningsOn = c.warningsOn;
        EXPECT_EQ(startSound(config), c.queued);
        EXPECT_EQ(startLog, c.log);
        EXPECT_EQ(sound->openCard(), c.recordingCard);
        EXPECT_EQ(runtime->show().capture()->recording(), c.recordingCard >= 0);
        const bool fellBack = c.recordingCard != 1;
        EXPECT_EQ(config.soundDevice, fellBack ? 0 : 1) << "what config.dat keeps at the end";
        EXPECT_EQ(config.inputLine, fellBack ? 0 : 1);
        EXPECT_FALSE(runtime->playingDemoTrack());
        EXPECT_EQ(offeredSamples, -1) << "no demo track was given";
        runtime.reset();
    }
}

TEST_F(DesktopRuntimeTest, WithoutAnySoundCardTheDemoTrackIsTheInput) {
    const std::string track = file("demo-track.wav");
    writeWav(track, 22050);
    makeRuntime(0, {}, track);
    ConfigData config;
    const Queued queued = startSound(config);
    EXPECT_EQ(queued.size(), 1u) << "the sound device";
    EXPECT_EQ(startLog,
              "STARTCould not set sound device.\n"
              "Could not set DEFAULT sound device!!!\n\nDemo track is used as the input.\n");
    EXPECT_TRUE(runtime->playingDemoTrack());
    EXPECT_EQ(offeredSamples, 22050);
    EXPECT_EQ(sound->openCard(), 0) << "the offered track is the only card";
    EXPECT_TRUE(runtime->show().capture()->recording());

    // A track that cannot be read leaves the program without input and says why.
    makeRuntime(0, {}, file("missing.wav"));
    const Queued missing = startSound(config);
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_NE(missing.back().first.find("missing.wav"), std::string::npos);
    EXPECT_EQ(missing.back().second, "Sound");
    EXPECT_FALSE(runtime->playingDemoTrack());
    EXPECT_EQ(sound->openCard(), -1);
}

// A received frame is handed over without waiting for the window thread, which does not serve
// its events meanwhile: the cycle plays it at its next start, the window takes it later.
TEST_F(DesktopRuntimeTest, AReceivedFrameReachesTheCycleWithoutTheWindowThread) {
    makeRuntime(1, {card("Card")});
    startOverRuntime();
    DmxUniverse frame{};
    frame[0] = 7;
    std::thread input([&] { runtime->show().dmxMessages().frameReceived(frame, 512); });
    input.join();  // returned without the window thread
    EXPECT_EQ(static_cast<QtMessageBus&>(window->bus()).pending(), 1u) << "the window's notice";
    Show& show = runtime->show();
    ProcessingTick(show.state(), show.environment());
    EXPECT_EQ(show.state().dmxInput[0], 7);
    QCoreApplication::processEvents();
    DmxFrameMailbox::Frame taken;
    EXPECT_FALSE(show.takeReceivedFrame(taken)) << "the window took the frame";
}

// A pulled interface's failing write status reaches the statistics log through the desktop's own
// wiring: the cycle posts it, the window writes the line.
TEST_F(DesktopRuntimeTest, APulledInterfacesWriteStatusIsLoggedByTheWindow) {
    writeFile("config.dat", SerializeConfig([] {
                  ConfigData config;
                  config.statisticsInterval = 10;
                  return config;
              }()));
    makeRuntime(1, {card("Card")});
    startOverRuntime();
    ASSERT_EQ(window->interfaceEnabled(), 1);
    ftdi->unit(0).unplug();
    Show& show = runtime->show();
    // OUT 1's sender reports the failure from its own thread; a later cycle takes it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string log;
    while (log.find(kUsbErrorLogText) == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        clock.advanceMs(20);
        ProcessingTick(show.state(), show.environment());
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        log = readFile("statistic.txt");
    }
    EXPECT_NE(log.find(kUsbErrorLogText), std::string::npos) << log;
}

// The configured reserve input and silence reach the no-signal watch; "Reserve Audio Input"
// switches to the reserve input and back; the no-signal box's Cancel returns to the main input
// and lets the watch start afresh.
TEST_F(DesktopRuntimeTest, TheReserveInputComesFromTheConfigurationAndTheMenu) {
    ConfigData config;
    config.reserveInput = 1;
    config.silenceLimit = 500;
    ASSERT_TRUE(WriteConfig(folder, config));
    makeRuntime(1, {card("Card")});
    startOverRuntime();
    NoSignalWatch& watch = runtime->analysis().watch();
    EXPECT_EQ(watch.reserveInput.load(), 1);
    EXPECT_EQ(watch.silenceLimit, 500);

    QAction* item = window->reserveInputAction();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->data().toInt(), 32804);
    item->trigger();
    EXPECT_TRUE(watch.reserveInputOn.load());
    EXPECT_EQ(sound->selections().back(), std::make_pair(0, 1));
    item->trigger();
    EXPECT_FALSE(watch.reserveInputOn.load());
    EXPECT_EQ(sound->selections().back(), std::make_pair(0, 0));

    // The watch switched to the reserve input on its own and says so.
    ASSERT_TRUE(runtime->show().capture()->selectRecordInput(1));
    window->bus().post(Message{FailureReport{FailureKind::ReserveInput, 1}});
    QApplication::processEvents();
    MessageBox* box = window->inputBox();
    ASSERT_NE(box, nullptr);
    box->button2()->click();  // Cancel
    QApplication::processEvents();
    EXPECT_EQ(sound->selections().back(), std::make_pair(0, 0));
    EXPECT_TRUE(watch.resetRequested.load());
}

// A sound input that breaks during the show is reported once (a warning box and the log), the
// analysis hears silence instead of the last block, and the window's own watch opens the input
// again once it is back, which the log also gets.
TEST_F(DesktopRuntimeTest, ALostSoundInputIsReportedOnceAndOpenedAgain) {
    ConfigData config;
    config.statisticsInterval = 10;
    ASSERT_TRUE(WriteConfig(folder, config));
    makeRuntime(0, {card("System default mixer")});
    startOverRuntime();
    ASSERT_TRUE(runtime->soundCapture()->recording());
    sound->deliver(std::vector<std::int16_t>(512, 9000));
    const int opens = sound->openCount();
    auto pumpFor = [](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto warnings = [this] {
        int n = 0;
        for (const ShownMessage& m : messages.shown)
            n += m.title == "Failed to open waveform input device." ? 1 : 0;
        return n;
    };
    auto logLines = [this](const std::string& part) {
        const std::string log = readFile("statistic.txt");
        int n = 0;
        for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
            ++n;
        return n;
    };

    sound->setFailed(true);
    sound->setOpenError(0, "Connection refused");
    pumpFor(600);
    EXPECT_EQ(warnings(), 1);
    AudioBlock block;
    runtime->soundCapture()->copyCurrentBlock(block);
    EXPECT_EQ(block[0], 0) << "the analysis kept the last block of a lost input";
    clock.advanceMs(1100);
    pumpFor(400);
    clock.advanceMs(1100);
    pumpFor(400);
    EXPECT_EQ(sound->openCount(), opens + 2) << "one retry a second";
    EXPECT_FALSE(runtime->soundCapture()->recording());
    EXPECT_EQ(warnings(), 1);

    sound->setOpenError(0, "");
    clock.advanceMs(1100);
    pumpFor(600);
    EXPECT_TRUE(runtime->soundCapture()->recording());
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(logLines("OnErrorMessage: The sound input stopped"), 1);
    EXPECT_EQ(logLines(std::string("OnErrorMessage: ") + WaveCapture::kInputBack), 1);
}

// A first start on a machine with neither a sound card nor an interface: the window is usable at
// once, every problem is a notice in the window and a line in the statistics log, no box waits.
TEST_F(DesktopRuntimeTest, AStartWithoutHardwareOpensNoBox) {
    makeRuntime(0, {});
    MainWindow& w = startOverRuntime();
    w.show();
    w.showQueuedMessages();
    QApplication::processEvents();

    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QStringList notices = w.noticeArea().notices();
    for (const char* text : {"Config don't exist.", "Could not set sound device.",
                             "Interface USB-DMX512 isn\u2019t connected."}) {
        EXPECT_TRUE(notices.contains(QString::fromUtf8(text))) << text << "\n"
                                                               << notices.join('|').toStdString();
    }
    EXPECT_TRUE(w.noticeArea().isVisible());
}

}  // namespace
}  // namespace tarvolin::testing
