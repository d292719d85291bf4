// The fields of a Time Reloader slot as the "Reload Project Setting" window edits them and the
// project file keeps them: setting1 = reload time in seconds, W4 = refused, W5 = ask, W6 =
// incremental, targetName = the project to open. The window itself only shows and collects them.
#pragma once

#include <string>

#include "platform/clock.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

// setting1 of a newly added reloader: never reached.
inline constexpr float kNewReloaderTime = 10000000.0f;

struct ReloaderSettings {
    int hours = 0, minutes = 0, seconds = 0;  // the time picker
    bool incremental = false;                 // "incremental time (absolute is default)"
    std::string projectPath;                  // "Select project file:"
};

// What the window shows on opening: the slot's time when setting1 is below 100000 (hours taken
// modulo 24), otherwise the current time of day `now`.
ReloaderSettings ReloaderSettingsOf(const SymptomSlot& slot, const LocalTime& now);

// "OK": setting1 = hours × 3600 + minutes × 60 + seconds, refused cleared, ask set, incremental
// as checked, and the chosen path as the target name.
void ApplyReloaderSettings(SymptomSlot& slot, const ReloaderSettings& settings);

}  // namespace tarvolin
