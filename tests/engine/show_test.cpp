// The assembled show without windows: what "config.dat" gives its parts at start-up, what it
// takes back from them at shut-down, and the DJ buttons' requests as the cycle plays them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/wave_capture.h"
#include "dmx/interface_list.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/processing_tick.h"
#include "engine/show.h"
#include "persistence/config_file.h"
#include "platform/fakes/scripted_sound_devices.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "platform/manual_clock.h"
#include "platform/user_messages.h"

namespace tarvolin {
namespace {

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvolin-show-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        clock.setAdvanceOnSleep(true);
    }
    void TearDown() override {
        show.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // A show over three virtual interfaces and a card with two inputs, started as the programs
    // start it from `config` in "config.dat".
    Show& start(const ConfigData& config) {
        show.reset();
        EXPECT_TRUE(WriteConfig(folder, config));
        ShowDevices devices;
        devices.sound = &sound;
        devices.ftdi = &ftdi;
        show = std::make_unique<Show>(clock, folder, devices);
        EXPECT_EQ(show->readConfig(), ConfigReadResult::Read);
        opened = show->openOutputs();
        show->applyAnalysisConfig();
        show->chooseOutputMode(20.0);
        show->enableOutput(opened);
        return *show;
    }
    void cycle() {
        clock.advanceMs(20);
        ProcessingTick(show->state(), show->environment());
    }

    std::string folder;
    ManualClock clock;
    VirtualFtdiBus ftdi{clock, 3};
    ScriptedSoundDevices sound{{{"Card", std::vector<std::string>{"Line", "Mic"}, 0, ""}}};
    std::unique_ptr<Show> show;
    int opened = 0;
};

// Every field the show owns, changed from its default, goes to its part and comes back from it
// at shut-down unchanged.
TEST_F(ShowTest, TheConfigurationReachesItsPartsAndComesBackFromThem) {
    ConfigData config;
    config.inputVolume = 70;
    config.autoVolume = 1;
    config.maxGain = 4;
    config.autoEqualizer = 0;
    config.statisticsInterval = 30;
    config.outputMode = kOutputMode512;
    config.adaptThreshold = 900;
    config.reserveInput = 1;
    config.silenceLimit = 500;
    config.out1Id = InterfaceId("VDMX0002");
    config.out2Id = InterfaceId("VDMX0003");
    config.inId = InterfaceId("VDMX0001");
    config.filterOn = 0;
    config.rejectValue = 7;
    config.rejectSlot = 3;
    config.receiveCount = 24;
    config.receiveFirst = 5;
    config.out1First = 2;
    config.out1Last = 300;
    config.out2First = 10;
    config.out2Last = 20;
    config.configTail = "\nkept text";
    Show& s = start(config);

    EXPECT_EQ(opened, 3);
    EXPECT_EQ(s.analysis().settings().inputMultiply.load(), 70);
    EXPECT_EQ(s.analysis().settings().maxGain.load(), 4);
    EXPECT_FALSE(s.analysis().settings().autoEqualizer.load());
    EXPECT_EQ(s.analysis().gain().adaptThreshold, 900);
    EXPECT_EQ(s.analysis().watch().reserveInput.load(), 1);
    EXPECT_EQ(s.analysis().watch().silenceLimit, 500);
    EXPECT_EQ(s.log().interval(), 30);
    EXPECT_EQ(s.state().outputMode.load(), kOutputMode512);
    EXPECT_EQ(s.state().periodMs.load(), 30);
    const UsbDmxInterface& usb = *s.usb();
    EXPECT_EQ(usb.out1Index.load(), 1);
    EXPECT_EQ(usb.out2Index.load(), 2);
    EXPECT_EQ(usb.out1First.load(), 2);
    EXPECT_EQ(usb.out2Last.load(), 20);
    EXPECT_EQ(usb.input.receiveFirst.load(), 5);
    EXPECT_EQ(usb.input.rejectValue.load(), 7);
    EXPECT_FALSE(usb.input.filterOn.load());

    // Nothing changed while it ran: shut-down writes back what was read.
    EXPECT_EQ(SerializeConfig(s.collectConfig()), SerializeConfig(config));
}

// The state in use at shut-down, not the file's value, is what the next start gets.
TEST_F(ShowTest, ShutDownKeepsTheModeAndInterfacesInUse) {
    Show& s = start(ConfigData{});
    EXPECT_EQ(s.state().outputMode.load(), kOutputMode256) << "the timing test's mode";
    s.usb()->SelectOutputDevice(1, 2);
    s.engine().SetOutputMode(kOutputMode18);
    const ConfigData& kept = s.collectConfig();
    EXPECT_EQ(kept.outputMode, kOutputMode18);
    EXPECT_EQ(kept.out1Id, InterfaceId("VDMX0003"));
    EXPECT_EQ(kept.out2Id, 0);
    EXPECT_EQ(s.configuredMode(), 0) << "the start-up log still says what was configured";
}

// Without any interface this run the assignments of the last run are kept for the next one.
TEST_F(ShowTest, AnUnpluggedRunKeepsTheAssignedInterfaces) {
    ConfigData config;
    config.out1Id = InterfaceId("VDMX0002");
    for (int i = 0; i < 3; ++i) {
        ftdi.unit(i).refuseOpen(true);
    }
    ftdi.hideFromEnumeration(true);
    Show& s = start(config);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(s.collectConfig().out1Id, InterfaceId("VDMX0002"));
}

TEST_F(ShowTest, DjRequestsSwitchOneButtonAtATimeAndStepItsChase) {
    Show& s = start(ConfigData{});
    DjButtonSet& buttons = s.records().djButtons;
    buttons[0].content = kDjScene;
    buttons[0].fileName = "a.sc";
    buttons[0].scene[0] = 11;
    buttons[1].content = kDjScene;
    buttons[1].fileName = "b.sc";
    buttons[1].scene[1] = 22;
    buttons[2].content = kDjProject;
    buttons[2].fileName = "next.tvl";
    s.publishDjButtons();

    struct Step {
        int toggle;
        std::string project;  // what the request asks to open
        int channel1, channel2;
    };
    const Step steps[] = {
        {0, "", 11, 0},         // on
        {1, "", 0, 22},         // the other one on, the first off
        {1, "", 0, 0},          // off again
        {3, "", 0, 0},          // a button without a file stays off
        {2, "next.tvl", 0, 0},  // a project button opens its project and stays off
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.toggle);
        EXPECT_EQ(s.toggleDjButton(step.toggle), step.project);
        cycle();
        EXPECT_EQ(s.state().sentFrame[0], step.channel1);
        EXPECT_EQ(s.state().sentFrame[1], step.channel2);
    }
    EXPECT_EQ(s.toggleDjButton(24), "") << "no button 25";

    s.toggleDjButton(1);
    s.stepDjButton();
    EXPECT_EQ(s.djButtons().with([](DjButtonSet& b, int) { return b[1].level; }), 1);
}

}  // namespace
}  // namespace tarvolin
