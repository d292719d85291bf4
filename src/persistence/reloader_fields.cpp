/*
 * Converts between a slot's float parameters and the clock fields a user edits, with one function
 * for each direction.
 */
#include "persistence/reloader_fields.h"

namespace tarvolin {

ReloaderSettings ReloaderSettingsOf(const SymptomSlot& slot, const LocalTime& now) {
    ReloaderSettings s;
    s.incremental = slot.params[kW6] == 1.0f;
    s.projectPath = slot.targetName;
    // NaN fails both comparisons and takes the fallback, and the upper bound keeps the cast to int
    // in range. For 90061 seconds the 25 hours wrap to 1, which gives 1:01:01.
    const float time = slot.params[kSetting1];
    if (time >= 0.0f && time < 100000.0f) {
        const int total = static_cast<int>(time);
        s.hours = (total / 3600) % 24;
        s.minutes = (total / 60) % 60;
        s.seconds = total % 60;
    } else {
        s.hours = now.hour;
        s.minutes = now.minute;
        s.seconds = now.second;
    }
    return s;
}

void ApplyReloaderSettings(SymptomSlot& slot, const ReloaderSettings& settings) {
    slot.params[kSetting1] =
        static_cast<float>(settings.hours * 3600 + settings.minutes * 60 + settings.seconds);
    // The working values are the cycle's: written this way they reach it.
    slot.setFromWindow(kW4, 0.0f);
    slot.setFromWindow(kW5, 1.0f);
    slot.setFromWindow(kW6, settings.incremental ? 1.0f : 0.0f);
    slot.targetName = settings.projectPath;
}

}  // namespace tarvolin
