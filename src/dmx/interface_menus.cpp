#include "dmx/interface_menus.h"

#include <algorithm>

#include "platform/user_messages.h"

namespace tarvolin {

namespace {

struct ModeItem {
    int command;
    const char* text;
    OutputMode mode;
};

// Build and ModeCommand both walk this table. A further mode needs its row here and its id in the
// mode test of Command, or Command returns false for it.
constexpr ModeItem kModes[] = {
    {InterfaceMenus::kMode256, "mode 1 - fast (256 ch)", kOutputMode256},
    {InterfaceMenus::kMode380, "mode 2 - cont (380 ch)", kOutputMode380},
    {InterfaceMenus::kMode512, "mode 3 - full (512 ch)", kOutputMode512},
    {InterfaceMenus::kMode18, "mode 4 - slow (18 ch)", kOutputMode18},
};

}  // namespace

InterfaceMenus::InterfaceMenus(UsbDmxInterface& usb, SetOutputModeFn setOutputMode)
    : usb_(usb), setOutputMode_(std::move(setOutputMode)) {}

// The result points into one of the vectors, so it is valid only until Build fills the menus
// again.
DmxMenuItem* InterfaceMenus::find(int command) {
    for (auto* menu : {&out1_, &out2_, &in_, &output_}) {
        for (auto& it : *menu) {
            if (it.command == command)
                return &it;
        }
    }
    return nullptr;
}

const DmxMenuItem* InterfaceMenus::item(int command) const {
    return const_cast<InterfaceMenus*>(this)->find(command);
}

void InterfaceMenus::setChecked(int command, bool checked) {
    if (DmxMenuItem* it = find(command))
        it->checked = checked;
}

// A negative index means the role has no device, and "none" is never greyed. Without the early
// return, index -1 would reach the "none" item itself.
void InterfaceMenus::setDeviceEnabled(int device, int menuBase, bool enabled) {
    if (device < 0)
        return;
    if (DmxMenuItem* it = find(menuBase + 1 + device))
        it->enabled = enabled;
}

void InterfaceMenus::Build(const InterfaceList& list, OutputMode currentMode) {
    out1_ = {{kOut1Channels, "Set output channels"}, {kOut1None, "none"}};
    out2_ = {{kOut2Channels, "Set output channels"}, {kOut2None, "none"}};
    in_ = {{kInChannels, "Set channels receiving"}, {kInNone, "none"}};
    const int listed = std::min<int>({list.count, kMaxListed, static_cast<int>(list.serials.size()),
                                      static_cast<int>(list.descriptions.size())});
    for (int i = 0; i < listed; ++i) {
        const std::string text = InterfaceMenuText(list.descriptions[i], list.serials[i]);
        out1_.push_back({kOut1None + 1 + i, text});
        out2_.push_back({kOut2None + 1 + i, text});
        in_.push_back({kInNone + 1 + i, text});
    }
    output_ = {{kEnable, "Enable"}, {kDisable, "Disable"}};
    for (const auto& m : kModes)
        output_.push_back({m.command, m.text, m.mode == currentMode});
    const bool enabled = usb_.interfaceEnabled.load() != 0;
    setChecked(kEnable, enabled);
    setChecked(kDisable, !enabled);

    // With an empty list OUT 1 shows "none" even though a failed start-up left its index at 0.
    const int out1 = listed > 0 ? usb_.out1Index.load() : -1;
    setChecked(kOut1None + 1 + out1, true);
    if (listed > 0) {
        setDeviceEnabled(out1, kOut2None, false);
        setDeviceEnabled(out1, kInNone, false);
        const int out2 = usb_.out2Index.load();
        setChecked(kOut2None + 1 + out2, true);
        setDeviceEnabled(out2, kOut1None, false);
        setDeviceEnabled(out2, kInNone, false);
    }
    // The start-up opened the receiver already: the menus only show it.
    const int in = listed > 0 ? usb_.inIndex.load() : -1;
    setChecked(kInNone + 1 + in, true);
    if (in >= 0) {
        setDeviceEnabled(in, kOut1None, false);
        setDeviceEnabled(in, kOut2None, false);
    }
}

bool InterfaceMenus::Command(int command) {
    // Each interface menu owns 21 ids, here 34000 to 34020. The bases lie 50 apart, so kMaxListed
    // has to stay below 50 or the ranges would overlap.
    if (command >= kOut1None && command <= kOut1None + kMaxListed) {
        InterfaceCommand(kOut1None, command);
    } else if (command >= kOut2None && command <= kOut2None + kMaxListed) {
        InterfaceCommand(kOut2None, command);
    } else if (command >= kInNone && command <= kInNone + kMaxListed) {
        InCommand(command);
    } else if (command == kEnable) {
        usb_.interfaceEnabled.store(usb_.deviceCount.load());
        setChecked(kEnable, true);
        setChecked(kDisable, false);
    } else if (command == kDisable) {
        // The switch is cleared before the message is raised, so output is already off when the
        // user is told.
        usb_.interfaceEnabled.store(0);
        userMessages().inform("Interface is disabled.", "Interface");
        setChecked(kEnable, false);
        setChecked(kDisable, true);
    } else if (command == kMode256 || command == kMode380 || command == kMode512 ||
               command == kMode18) {
        ModeCommand(command);
    } else {
        return false;
    }
    return true;
}

void InterfaceMenus::EnableOutputAtStartUp(std::int32_t opened) {
    // The opened count rather than deviceCount: an OUT 1 whose configuration failed part-way
    // counts as a device but must not be sent to.
    usb_.interfaceEnabled.store(opened);
    setChecked(kEnable, true);
    setChecked(kDisable, false);
}

// Frees the old device in the other menus first and greys the new one last. Choosing the current
// device again therefore still ends with it checked and greyed elsewhere.
void InterfaceMenus::InterfaceCommand(int base, int command) {
    const bool first = base == kOut1None;
    const int output = first ? 1 : 2;
    const int otherA = first ? kOut2None : kOut1None;
    const int current = (first ? usb_.out1Index : usb_.out2Index).load();
    setChecked(base + 1 + current, false);
    setDeviceEnabled(current, otherA, true);
    setDeviceEnabled(current, kInNone, true);
    if (command == base) {
        usb_.SelectOutputDevice(output, -1);
    } else {
        // With base 34000, command 34003 is device 2, and its items 34053 and 34103 are greyed.
        const int device = command - base - 1;
        usb_.interfaceEnabled.store(usb_.deviceCount.load());
        usb_.SelectOutputDevice(output, device);
        setDeviceEnabled(device, otherA, false);
        setDeviceEnabled(device, kInNone, false);
    }
    setChecked(command, true);
}

// Follows the same order as InterfaceCommand: the old receiver's items are released before the new
// one's are greyed in both output menus. Opening an input leaves interfaceEnabled alone here.
void InterfaceMenus::InCommand(int command) {
    const int current = usb_.inIndex.load();
    setChecked(kInNone + 1 + current, false);
    setDeviceEnabled(current, kOut1None, true);
    setDeviceEnabled(current, kOut2None, true);
    if (command == kInNone) {
        usb_.OpenInput(-1);
    } else {
        const int device = command - kInNone - 1;
        usb_.OpenInput(device);
        setDeviceEnabled(device, kOut1None, false);
        setDeviceEnabled(device, kOut2None, false);
    }
    setChecked(command, true);
}

// One pass over the table checks the chosen item and unchecks the others, so exactly one mode
// stays checked. With an empty callback only the check marks change.
void InterfaceMenus::ModeCommand(int command) {
    for (const auto& m : kModes) {
        setChecked(m.command, m.command == command);
        // The 512- and 18-slot modes share the 30 ms period of the 380-slot mode.
        if (m.command == command && setOutputMode_)
            setOutputMode_(m.mode, OutputModePeriodMs(m.mode));
    }
}

}  // namespace tarvolin
