// The USB-DMX512 menus as a model the desktop program shows: the three interface menus
// ("Interface OUT 1", "Interface OUT 2", "Interface IN"), the output switch and the output-mode
// items of "DMX512 Output". The model says which items exist, which is checked and which are
// greyed, and carries out a command. Window thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dmx/interface_list.h"
#include "dmx/output_mode.h"
#include "dmx/usb_dmx_interface.h"

namespace tarvolin {

struct DmxMenuItem {
    int command = 0;
    std::string text;
    bool checked = false;
    bool enabled = true;
};

class InterfaceMenus {
public:
    // Command ids.
    static constexpr int kOut1None = 34000;
    static constexpr int kOut2None = 34050;
    static constexpr int kInNone = 34100;
    static constexpr int kMaxListed = 20;        // interfaces beyond the 20th are not listed
    static constexpr int kOut1Channels = 32858;  // "Set output channels" of OUT 1
    static constexpr int kOut2Channels = 32856;  // "Set output channels" of OUT 2
    static constexpr int kInChannels = 32823;    // "Set channels receiving"
    static constexpr int kEnable = 32783;
    static constexpr int kDisable = 32784;
    static constexpr int kMode256 = 32788;  // "mode 1 - fast (256 ch)"
    static constexpr int kMode380 = 32787;  // "mode 2 - cont (380 ch)"
    static constexpr int kMode512 = 32814;  // "mode 3 - full (512 ch)"
    static constexpr int kMode18 = 32846;   // "mode 4 - slow (18 ch)"

    // `setOutputMode` switches the cycle to a mode and its period (the engine's SetOutputMode).
    using SetOutputModeFn = std::function<void(OutputMode mode, int periodMs)>;
    InterfaceMenus(UsbDmxInterface& usb, SetOutputModeFn setOutputMode);

    // Start-up, after OpenInterfaces and OpenStoredInput: one item per interface in each menu,
    // the roles' items checked and greyed.
    void Build(const InterfaceList& list, OutputMode currentMode);
    // Carries out a command of these menus; false when `command` is not one of theirs. The
    // "Set …" items belong to their windows and are not handled here.
    bool Command(int command);
    // The last start-up step: the USB output switched on with the `opened` interfaces of
    // OpenInterfaces (0 leaves it off, as "Enable" does without an interface) and "Enable"
    // checked.
    void EnableOutputAtStartUp(std::int32_t opened);

    const std::vector<DmxMenuItem>& out1Menu() const { return out1_; }
    const std::vector<DmxMenuItem>& out2Menu() const { return out2_; }
    const std::vector<DmxMenuItem>& inMenu() const { return in_; }
    const std::vector<DmxMenuItem>& outputMenu() const { return output_; }  // switch and modes
    // The item with this command id in any of the menus, or null.
    const DmxMenuItem* item(int command) const;

private:
    DmxMenuItem* find(int command);
    void setChecked(int command, bool checked);
    void setDeviceEnabled(int device, int menuBase, bool enabled);
    void InterfaceCommand(int base, int command);
    void InCommand(int command);
    void ModeCommand(int command);

    UsbDmxInterface& usb_;
    SetOutputModeFn setOutputMode_;
    std::vector<DmxMenuItem> out1_, out2_, in_, output_;
};

}  // namespace tarvolin
