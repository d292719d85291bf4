/*
 * Checks the conversion between a symptom slot's float parameters and the reloader settings in
 * both directions: reading a slot against a supplied clock time, then writing settings back and
 * rereading the incremental flag.
 */
#include "persistence/reloader_fields.h"

#include <gtest/gtest.h>

#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

LocalTime at(int h, int m, int s) {
    LocalTime t;
    t.hour = h;
    t.minute = m;
    t.second = s;
    return t;
}

TEST(ReloaderFields, TheWindowShowsTheStoredTimeOrTheTimeNow) {
    struct Case {
        float setting1;
        int h, m, s;
    };
    // Passing a fixed time keeps the fallback rows independent of the real clock.
    const LocalTime now = at(21, 15, 9);
    // 99999 s is 27:46:39, and the hours wrap past 24 to give 3:46:39. At 100000 the stored value
    // no longer counts as a time, so the result is now, as for kNewReloaderTime.
    for (const Case& k : {Case{5400, 1, 30, 0}, Case{86399, 23, 59, 59}, Case{99999, 3, 46, 39},
                          Case{kNewReloaderTime, 21, 15, 9}, Case{100000, 21, 15, 9}}) {
        SymptomSlot slot;
        ResetSymptomDefaults(slot, kTimeReloader);
        slot.params[kSetting1] = k.setting1;
        const ReloaderSettings s = ReloaderSettingsOf(slot, now);
        EXPECT_EQ(s.hours, k.h) << k.setting1;
        EXPECT_EQ(s.minutes, k.m) << k.setting1;
        EXPECT_EQ(s.seconds, k.s) << k.setting1;
    }
}

TEST(ReloaderFields, OkStoresTimeFlagsAndPath) {
    SymptomSlot slot;
    ResetSymptomDefaults(slot, kTimeReloader);
    EXPECT_EQ(slot.params[kSetting1], kNewReloaderTime);
    // Starts nonzero so the later zero proves that applying settings clears it.
    slot.params[kW4] = 1.0f;  // refused before
    ReloaderSettings s;
    s.hours = 0;
    s.minutes = 45;
    s.incremental = true;
    s.projectPath = "/shows/late.tvl";
    ApplyReloaderSettings(slot, s);
    // 45 * 60 = 2700, which also relies on seconds defaulting to zero.
    EXPECT_EQ(slot.params[kSetting1], 2700.0f);
    EXPECT_EQ(slot.params[kW4], 0.0f);
    EXPECT_EQ(slot.params[kW5], 1.0f);
    EXPECT_EQ(slot.params[kW6], 1.0f);
    EXPECT_EQ(slot.targetName, "/shows/late.tvl");
    EXPECT_TRUE(ReloaderSettingsOf(slot, at(9, 0, 0)).incremental);
}

}  // namespace
}  // namespace tarvolin
