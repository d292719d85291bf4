// The "Configuration" menu's DMX sub-menus of the main window: the interface items of the
// connected USB-DMX512 interfaces with their checks and greying, the output switch and modes,
// the "LPT Port OUT" items, and the menus of a program without any DMX hardware.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "dmx/interface_list.h"
#include "dmx/interface_menus.h"
#include "dmx/lpt_output.h"
#include "dmx/usb_dmx_interface.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "ui/dmx_menus.h"
#include "ui/support/desktop_fixture.h"

namespace tarvolin::testing {
namespace {

// Puts three virtual USB interfaces and a parallel port that records its writes behind the main
// window, then triggers menu commands and compares the menus' captions, checks and greying with
// what the drivers, the engine and the configuration hold. HardwareDevices owns the drivers and
// their interface list; start hands it to the window as a plain pointer, so a test creates it
// first and TearDown destroys it after the window. Commands are found by number, not by caption.
// The last test runs on the fixture's own devices instead.
class RecordingPorts final : public ParallelPortOpener {
public:
    class Port final : public ParallelPort {
    public:
        explicit Port(std::vector<std::uint8_t>& writes) : writes_(writes) {}
        bool writeData(std::uint8_t value) override {
            writes_.push_back(value);
            return true;
        }

    private:
        // Refers to the opener's list, so what was written survives the closing of a port, and the
        // opener has to outlive its ports.
        std::vector<std::uint8_t>& writes_;
    };
    // Accepts every address and notes it, so the last entry of opened is the port opened most
    // recently.
    std::unique_ptr<ParallelPort> open(std::int32_t address) override {
        opened.push_back(address);
        return std::make_unique<Port>(writes);
    }
    std::vector<std::int32_t> opened;
    std::vector<std::uint8_t> writes;
};

// Three virtual interfaces and a parallel port, as the desktop's devices hand them out.
class HardwareDevices final : public DesktopDevices {
public:
    explicit HardwareDevices(EngineClock& clock) : bus(clock, 3), usb(bus, clock), lpt(ports) {}
    // Ignores the configuration and keeps the number OpenInterfaces returns, here 3, as both the
    // enabled state and the result.
    int openInterfaces(const ConfigData&) override {
        usb.interfaceEnabled = usb.OpenInterfaces(list);
        return usb.interfaceEnabled.load();
    }
    void closeInterfaces() override { usb.CloseInterfaces(); }
    void selectParallelPort(int port) override { lpt.SelectLptPort(port); }
    UsbDmxInterface* usbInterface() override { return &usb; }
    const InterfaceList* interfaceList() const override { return &list; }
    LptOutput* lptOutput() override { return &lpt; }

    // Declaration order matters: usb is built on bus and lpt on ports, and members are constructed
    // from the top down and destroyed from the bottom up.
    VirtualFtdiBus bus;
    UsbDmxInterface usb;
    InterfaceList list;
    RecordingPorts ports;
    LptOutput lpt;
};

class DmxMenusTest : public DesktopFixture {
protected:
    void start(DesktopDevices* withDevices) {
        DesktopOptions options = fixtureOptions();
        options.devices = withDevices;
        // Commands for the channel windows end up in this list, so a test can see which ones the
        // menus passed on.
        options.channelWindowCommand = [this](int command) { windowCommands.push_back(command); };
        startWindow(std::move(options));
        // Start-up messages are dropped so that a test can compare the whole list with what its
        // own commands raised.
        messages.shown.clear();
    }
    void trigger(int command) {
        QAction* a = window->dmxMenus().action(command);
        ASSERT_NE(a, nullptr) << command;
        a->trigger();
    }
    const QAction* action(int command) const { return window->dmxMenus().action(command); }
    static QStringList texts(const QMenu* menu) {
        QStringList out;
        for (const QAction* a : menu->actions()) {
            out << ItemText(*a);
        }
        return out;
    }
    // The commands of a menu whose actions are checked, and those greyed.
    std::vector<int> checkedIn(const QMenu* menu) { return commandsIn(menu, true); }
    // Here false asks for disabled actions, not for unchecked ones.
    std::vector<int> greyedIn(const QMenu* menu) { return commandsIn(menu, false); }
    // Walks the command numbers, not the menu, so results come in ascending order whatever the
    // menu's layout. A command outside 32000 to 34200 would be left out without notice, and
    // numbers without an action give null and are passed over.
    std::vector<int> commandsIn(const QMenu* menu, bool checked) {
        std::vector<int> out;
        for (int id = 32000; id <= 34200; ++id) {
            const QAction* a = window->dmxMenus().action(id);
            if (a && menu->actions().contains(const_cast<QAction*>(a)) &&
                (checked ? a->isChecked() : !a->isEnabled())) {
                out.push_back(id);
            }
        }
        return out;
    }
    void TearDown() override {
        window.reset();
        hardware.reset();
        DesktopFixture::TearDown();
    }

    std::unique_ptr<HardwareDevices> hardware;
    std::vector<int> windowCommands;
};

TEST_F(DmxMenusTest, InterfaceMenusListEachInterfaceAndGreyTheOnesOtherRolesUse) {
    hardware = std::make_unique<HardwareDevices>(clock);
    start(hardware.get());
    DmxMenus& menus = window->dmxMenus();
    ASSERT_TRUE(window->configurationMenu()->actions().contains(menus.out1Menu()->menuAction()));
    EXPECT_EQ(texts(menus.out1Menu()),
              (QStringList{"Set output channels", "none", "Virtual USB-DMX512 (01)",
                           "Virtual USB-DMX512 (02)", "Virtual USB-DMX512 (03)"}));
    EXPECT_EQ(texts(menus.inMenu()).front(), "Set channels receiving");
    // Numbers follow the interfaces within each menu: 34001, 34051 and 34101 are the first
    // interface for OUT 1, OUT 2 and IN. OUT 1 starts on it, so the other two menus grey it.
    EXPECT_EQ(checkedIn(menus.out1Menu()), (std::vector<int>{34001}));
    EXPECT_EQ(greyedIn(menus.out2Menu()), (std::vector<int>{34051}));
    EXPECT_EQ(greyedIn(menus.inMenu()), (std::vector<int>{34101}));

    // OUT 2 on the second interface greys it for OUT 1 and IN; moving it to the third gives the
    // second back.
    trigger(34052);
    EXPECT_EQ(checkedIn(menus.out2Menu()), (std::vector<int>{34052}));
    EXPECT_EQ(greyedIn(menus.out1Menu()), (std::vector<int>{34002}));
    // 34101 stays greyed because OUT 1 still holds the first interface; 34102 joins it for OUT 2.
    EXPECT_EQ(greyedIn(menus.inMenu()), (std::vector<int>{34101, 34102}));
    trigger(34053);
    EXPECT_EQ(checkedIn(menus.out2Menu()), (std::vector<int>{34053}));
    EXPECT_EQ(greyedIn(menus.out1Menu()), (std::vector<int>{34003}));
    // The driver counts from 0, so the third interface, command 34053, is index 2.
    EXPECT_EQ(hardware->usb.out2Index.load(), 2);

    // A checkable action toggles itself; choosing the checked item again keeps it checked.
    trigger(34001);
    ASSERT_NE(action(34001), nullptr);
    EXPECT_TRUE(action(34001)->isChecked());

    trigger(InterfaceMenus::kOut1Channels);
    EXPECT_EQ(windowCommands, (std::vector<int>{InterfaceMenus::kOut1Channels}));
    ASSERT_NE(action(InterfaceMenus::kOut1Channels), nullptr);
    EXPECT_FALSE(action(InterfaceMenus::kOut1Channels)->isCheckable());
}

TEST_F(DmxMenusTest, OutputSwitchAndModesReachTheDriverAndTheCycle) {
    hardware = std::make_unique<HardwareDevices>(clock);
    start(hardware.get());
    QMenu* output = window->dmxMenus().outputMenu();
    EXPECT_EQ(texts(output),
              (QStringList{"Enable", "Disable", "mode 1 - fast (256 ch)", "mode 2 - cont (380 ch)",
                           "mode 3 - full (512 ch)", "mode 4 - slow (18 ch)"}));
    EXPECT_EQ(checkedIn(output),
              (std::vector<int>{InterfaceMenus::kEnable, InterfaceMenus::kMode256}))
        << "the timing test's mode on a good timer";

    // Disable must reach both the window's count and the driver's; Enable opens the interfaces
    // again and the count is back at 3.
    trigger(InterfaceMenus::kDisable);
    EXPECT_EQ(window->interfaceEnabled(), 0);
    EXPECT_EQ(hardware->usb.interfaceEnabled.load(), 0);
    ASSERT_EQ(messages.texts(), (std::vector<std::string>{"Interface is disabled."}));
    trigger(InterfaceMenus::kEnable);
    EXPECT_EQ(window->interfaceEnabled(), 3);

    trigger(InterfaceMenus::kMode512);
    EXPECT_EQ(window->engineState().outputMode.load(), kOutputMode512);
    EXPECT_EQ(window->engineState().periodMs.load(), 30);
    EXPECT_EQ(checkedIn(output),
              (std::vector<int>{InterfaceMenus::kEnable, InterfaceMenus::kMode512}));
}

TEST_F(DmxMenusTest, LptPortItemsSelectThePortAndTheConfigurationKeepsIt) {
    // Written before start, because the window takes the port from it while starting: 0x278 is
    // checked before any command is triggered.
    writeFile("config.dat",
              "0 0 50 1 1 0 0 0 1 0 0 600 0 -1 14000 278 0 0 0 ");  // the second port
    hardware = std::make_unique<HardwareDevices>(clock);
    start(hardware.get());
    QMenu* lpt = window->dmxMenus().lptMenu();
    EXPECT_EQ(texts(lpt), (QStringList{"none", "0x378", "0x278"}));
    EXPECT_EQ(checkedIn(lpt), (std::vector<int>{kLptMenu278}));

    trigger(kLptMenu378);
    EXPECT_EQ(checkedIn(lpt), (std::vector<int>{kLptMenu378}));
    // The last entry is compared, since starting with the other port may have opened one already.
    EXPECT_EQ(hardware->ports.opened.back(), kLptFirstPort);
    EXPECT_EQ(window->config().parallelPort, kLptFirstPort);

    trigger(kLptMenuNone);
    EXPECT_EQ(checkedIn(lpt), (std::vector<int>{kLptMenuNone}));
    EXPECT_EQ(window->config().parallelPort, 0);
    EXPECT_FALSE(hardware->lpt.lptActive());
}

TEST_F(DmxMenusTest, WithoutHardwareOnlyNoneIsOfferedAndModesStillSwitchTheCycle) {
    start(&devices);
    DmxMenus& menus = window->dmxMenus();
    EXPECT_EQ(texts(menus.out1Menu()), (QStringList{"Set output channels", "none"}));
    EXPECT_EQ(texts(menus.out2Menu()), (QStringList{"Set output channels", "none"}));
    EXPECT_EQ(checkedIn(menus.out1Menu()), (std::vector<int>{InterfaceMenus::kOut1None}));
    EXPECT_EQ(checkedIn(menus.inMenu()), (std::vector<int>{InterfaceMenus::kInNone}));
    EXPECT_EQ(checkedIn(menus.lptMenu()), (std::vector<int>{kLptMenuNone}));
    // No interface is needed for this: the mode is kept in the engine's state and changes there.
    trigger(InterfaceMenus::kMode18);
    EXPECT_EQ(window->engineState().outputMode.load(), kOutputMode18);
}

}  // namespace
}  // namespace tarvolin::testing
