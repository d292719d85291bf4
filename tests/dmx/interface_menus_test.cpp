#include <gtest/gtest.h>

#include "dmx/interface_menus.h"
#include "dmx/support/dmx_test_support.h"
#include "platform/manual_clock.h"
#include "platform/user_messages.h"

namespace tarvolin {
namespace {

// Stands in for message boxes: it keeps each text as "title: text", with its icon at the same
// index, and answers Ok at once so that no test waits for a user.
class RecordingMessages final : public UserMessages {
public:
    MessageAnswer show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons) override {
        shown.push_back(std::string(title) + ": " + std::string(text));
        icons.push_back(icon);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> shown;
    std::vector<MessageIcon> icons;
};

class Menus : public ::testing::Test {
protected:
    // The default count lets TEST_F build the fixture without arguments; derived fixtures pass
    // another count.
    explicit Menus(int interfaces = 3)
        : bus(clock, interfaces),
          usb(bus, clock, &sink),
          menus(usb, [this](OutputMode m, int p) { modes.emplace_back(m, p); }) {
        clock.setAdvanceOnSleep(true);
        setUserMessages(&messages);
    }
    // Unregisters the recorder while it still exists, since members are destroyed only after this
    // body has run.
    ~Menus() override { setUserMessages(nullptr); }

    void start() {
        usb.interfaceEnabled = usb.OpenInterfaces(list);
        usb.OpenStoredInput();
        menus.Build(list, kOutputMode380);
    }
    bool checked(int command) { return menus.item(command)->checked; }
    bool enabled(int command) { return menus.item(command)->enabled; }
    // The checked items of a menu.
    static std::vector<int> checkedIn(const std::vector<DmxMenuItem>& menu) {
        std::vector<int> out;
        for (const auto& it : menu) {
            if (it.checked)
                out.push_back(it.command);
        }
        return out;
    }
    // The greyed items of a menu.
    static std::vector<int> greyedIn(const std::vector<DmxMenuItem>& menu) {
        std::vector<int> out;
        for (const auto& it : menu) {
            if (!it.enabled)
                out.push_back(it.command);
        }
        return out;
    }

    ManualClock clock;
    VirtualFtdiBus bus;
    test::RecordingSink sink;
    UsbDmxInterface usb;
    // Declared before the menus, whose callback appends to it, so it outlives them.
    std::vector<std::pair<OutputMode, int>> modes;
    InterfaceMenus menus;
    RecordingMessages messages;
    InterfaceList list;
};

TEST_F(Menus, StartUpListsEveryInterfaceAndMarksTheRoles) {
    usb.out2Enabled = true;
    usb.out2Id = InterfaceId("VDMX0002");
    start();
    const auto& out1 = menus.out1Menu();
    // Two fixed entries, the channel setting and "none", come before the three interfaces, so
    // interface k is at index k + 1.
    ASSERT_EQ(out1.size(), 5u);
    EXPECT_EQ(out1[0].text, "Set output channels");
    EXPECT_EQ(out1[1].text, "none");
    EXPECT_EQ(out1[2].text, "Virtual USB-DMX512 (01)");
    EXPECT_EQ(out1[4].command, 34003);
    EXPECT_EQ(menus.inMenu()[0].text, "Set channels receiving");
    EXPECT_EQ(checkedIn(menus.out1Menu()), (std::vector<int>{34001}));
    EXPECT_EQ(checkedIn(menus.out2Menu()), (std::vector<int>{34052}));
    EXPECT_EQ(checkedIn(menus.inMenu()), (std::vector<int>{34100}));
    // OUT 1 holds the first interface and OUT 2 the second. Each output menu greys the other's
    // interface, and the input menu greys both.
    EXPECT_EQ(greyedIn(menus.out1Menu()), (std::vector<int>{34002}));
    EXPECT_EQ(greyedIn(menus.out2Menu()), (std::vector<int>{34051}));
    EXPECT_EQ(greyedIn(menus.inMenu()), (std::vector<int>{34101, 34102}));
    EXPECT_EQ(checkedIn(menus.outputMenu()),
              (std::vector<int>{InterfaceMenus::kEnable, InterfaceMenus::kMode380}));
}

TEST_F(Menus, ChoosingAnotherOut1InterfaceMovesTheGreying) {
    start();
    ASSERT_TRUE(menus.Command(34002));
    EXPECT_EQ(usb.out1Index.load(), 1);
    // The open counts show that the old interface was really released, not just unticked.
    EXPECT_EQ(bus.unit(0).openCount(), 0);
    EXPECT_EQ(bus.unit(1).openCount(), 1);
    EXPECT_EQ(checkedIn(menus.out1Menu()), (std::vector<int>{34002}));
    EXPECT_EQ(greyedIn(menus.out2Menu()), (std::vector<int>{34052}));
    EXPECT_EQ(greyedIn(menus.inMenu()), (std::vector<int>{34102}));

    ASSERT_TRUE(menus.Command(InterfaceMenus::kOut1None));
    EXPECT_EQ(usb.out1Index.load(), -1);
    EXPECT_EQ(bus.unit(1).openCount(), 0);
    EXPECT_EQ(checkedIn(menus.out1Menu()), (std::vector<int>{34000}));
    // With OUT 1 on "none" and no other role in use, nothing is left to grey.
    EXPECT_TRUE(greyedIn(menus.out2Menu()).empty());
    EXPECT_TRUE(greyedIn(menus.inMenu()).empty());
}

TEST_F(Menus, ChoosingAnInputInterfaceOpensTheReceiverAndGreysItForOutputs) {
    start();
    ASSERT_TRUE(menus.Command(34103));
    EXPECT_TRUE(usb.inOpen());
    EXPECT_EQ(usb.inIndex.load(), 2);
    EXPECT_EQ(checkedIn(menus.inMenu()), (std::vector<int>{34103}));
    EXPECT_EQ(greyedIn(menus.out1Menu()), (std::vector<int>{34003}));
    // OUT 2 is barred from the first interface by OUT 1 and from the third by the input.
    EXPECT_EQ(greyedIn(menus.out2Menu()), (std::vector<int>{34051, 34053}));
    ASSERT_TRUE(menus.Command(InterfaceMenus::kInNone));
    EXPECT_FALSE(usb.inOpen());
    EXPECT_EQ(bus.unit(2).openCount(), 0);
    EXPECT_EQ(greyedIn(menus.out1Menu()), (std::vector<int>{}));
    EXPECT_EQ(usb.threadOverruns(), 0);
}

TEST_F(Menus, AStoredInputInterfaceIsOpenedAtStartUp) {
    // The stored id names the third interface, so start-up must give index 2 and command 34103
    // without any menu choice.
    usb.inId = InterfaceId("VDMX0003");
    start();
    EXPECT_TRUE(usb.inOpen());
    EXPECT_EQ(checkedIn(menus.inMenu()), (std::vector<int>{34103}));
    EXPECT_EQ(greyedIn(menus.out1Menu()), (std::vector<int>{34003}));
    usb.OpenInput(-1);
}

TEST_F(Menus, DisableStopsOutputAndSaysSo) {
    start();
    ASSERT_TRUE(menus.Command(InterfaceMenus::kDisable));
    EXPECT_FALSE(usb.usbOutputEnabled());
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Interface: Interface is disabled."}));
    EXPECT_EQ(messages.icons, (std::vector<MessageIcon>{MessageIcon::Information}));
    EXPECT_TRUE(checked(InterfaceMenus::kDisable));
    EXPECT_FALSE(checked(InterfaceMenus::kEnable));
    ASSERT_TRUE(menus.Command(InterfaceMenus::kEnable));
    // Enabling restores the number of interfaces, 3, rather than a plain on flag.
    EXPECT_EQ(usb.interfaceEnabled.load(), 3);
    EXPECT_TRUE(checked(InterfaceMenus::kEnable));
}

TEST_F(Menus, ModeItemsSwitchModeAndPeriod) {
    start();
    // The menus start in mode 380, so beginning with 256 makes every step a real change. Mode 256
    // is the one with period 20; the others use 30.
    const struct {
        int command;
        OutputMode mode;
        int period;
    } cases[] = {{InterfaceMenus::kMode256, kOutputMode256, 20},
                 {InterfaceMenus::kMode380, kOutputMode380, 30},
                 {InterfaceMenus::kMode512, kOutputMode512, 30},
                 {InterfaceMenus::kMode18, kOutputMode18, 30}};
    for (const auto& c : cases) {
        // Cleared for each case so that the comparison also proves the callback ran exactly once.
        modes.clear();
        ASSERT_TRUE(menus.Command(c.command));
        EXPECT_EQ(modes, (std::vector<std::pair<OutputMode, int>>{{c.mode, c.period}}));
        EXPECT_EQ(checkedIn(menus.outputMenu()),
                  (std::vector<int>{InterfaceMenus::kEnable, c.command}));
    }
    EXPECT_FALSE(menus.Command(12345));
}

TEST_F(Menus, HiddenInterfaceIsListedAsThePseudoEntry) {
    bus.hideFromEnumeration(true);
    start();
    for (const auto* menu : {&menus.out1Menu(), &menus.out2Menu(), &menus.inMenu()}) {
        // Enumeration finds nothing, yet one entry follows the two fixed ones, and OUT 1 is ticked
        // on it as command 34001.
        ASSERT_EQ(menu->size(), 3u);
        EXPECT_EQ((*menu)[2].text, "Open USB-DMX512 (0)");
    }
    EXPECT_EQ(checkedIn(menus.out1Menu()), (std::vector<int>{34001}));
}

// TEST_F needs a fixture that can be built without arguments, so a different interface count takes
// a class of its own.
class NoMenuInterfaces : public Menus {
protected:
    NoMenuInterfaces() : Menus(0) {}
};

TEST_F(NoMenuInterfaces, OnlyNoneIsOfferedAndEnableLeavesOutputOff) {
    start();
    EXPECT_EQ(menus.out1Menu().size(), 2u);
    EXPECT_EQ(checkedIn(menus.out1Menu()), (std::vector<int>{34000}));
    EXPECT_EQ(checkedIn(menus.inMenu()), (std::vector<int>{34100}));
    EXPECT_TRUE(checked(InterfaceMenus::kDisable));
    // Choosing Enable cannot turn output on when there is no interface to open.
    menus.Command(InterfaceMenus::kEnable);
    EXPECT_FALSE(usb.usbOutputEnabled());
}

class ManyInterfaces : public Menus {
protected:
    ManyInterfaces() : Menus(23) {}
};

TEST_F(ManyInterfaces, AtMostTwentyAreListed) {
    start();
    // Of 23 interfaces, 20 are listed after the two fixed entries, which makes 22. The last
    // command is therefore 34020, and 34021 has no item.
    EXPECT_EQ(menus.out1Menu().size(), 22u);
    EXPECT_EQ(menus.out1Menu().back().command, 34020);
    EXPECT_EQ(menus.item(34021), nullptr);
}

}  // namespace
}  // namespace tarvolin
