/*
 * Runs the symptom kinds that depend on sound level, plus the strobe and triangle generators, one
 * cycle at a time and compares the levels. A test sets the values of f.analysis by hand, builds a
 * slot from kind, Setting 1 and Setting 2, and ticks it; each tick is one cycle. Counters, holds
 * and averages stay in the slot's params, and the volume trend kinds also use rings in f.shared.
 * The order and number of ticks is therefore part of every expectation, and most cases start with
 * a new fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "symptoms/level_kind_fixture.h"

namespace tarvolin {
namespace {

using testing::KindFixture;

// Cycles (1-based) in which the level was 255, out of `cycles`.
std::vector<int> litCycles(KindFixture& f, SymptomSlot& slot, int cycles) {
    // Numbering starts at 1 in each call, whatever was ticked before, while the slot keeps its
    // state. Some tests call this only to let cycles pass and drop the result.
    std::vector<int> lit;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (f.tick(slot) == 255)
            lit.push_back(cycle);
    }
    return lit;
}

TEST(VolumeKinds, IntensityThresholdsPulseForBackwardnessCutoffPlusOne) {
    struct Case {
        const char* name;
        int kind;
        float volume, volumeAvg;
        bool triggers;
    };
    // Threshold 100: the average must exceed 100, the instantaneous volume 200.
    const std::vector<Case> cases = {
        {"average above", 15, 0, 101, true},
        {"average at", 15, 500, 100, false},
        {"instantaneous above twice", 16, 201, 0, true},
        {"instantaneous between", 16, 150, 500, false},
    };
    for (const auto& c : cases) {
        KindFixture f;
        SymptomSlot slot = KindFixture::makeSlot(c.kind, 100, 3);
        f.analysis.volume = c.volume;
        f.analysis.volumeAvg = c.volumeAvg;
        EXPECT_EQ(f.tick(slot), c.triggers ? 255 : 0) << c.name;
        f.analysis.volume = f.analysis.volumeAvg = 0;
        // The triggering tick above was the first lit cycle. With the sound gone, Setting 2 = 3
        // keeps the level on for three more, four in all.
        const std::vector<int> expected =
            c.triggers ? std::vector<int>{1, 2, 3} : std::vector<int>{};
        EXPECT_EQ(litCycles(f, slot, 10), expected) << c.name;
    }
}

TEST(VolumeKinds, NoInputSignalAndNoBeatsWaitTheirTime) {
    struct Case {
        const char* name;
        int kind;
        int periodMs;
        float s1, s2;
        int firstLitCycle;
    };
    const std::vector<Case> cases = {
        // volume 4 < 10 / 2 for more than 10 x 5 cycles.
        {"no input signal", 41, 20, 10, 5, 51},
        {"no input signal, period does not matter", 41, 30, 10, 5, 51},
        // 10 x 400 / 20 = 200 cycles without beats, on in the 201st (about 4 s).
        {"no beats at 20 ms", 52, 20, 100, 10, 201},
        {"no beats at 30 ms", 52, 30, 100, 10, 134},
    };
    // At 30 ms, 10 x 400 / 30 is 133.3 cycles, so the level comes on in the 134th. No input signal
    // counts cycles and not time, so its 51 holds for both periods.
    for (const auto& c : cases) {
        KindFixture f;
        f.context.periodMs = c.periodMs;
        f.analysis.volume = 4;
        f.analysis.beat = 0;
        f.analysis.intensityLongAvg = 0;  // No Beats threshold: (0 + 20) x 100 % / 2 = 10
        SymptomSlot slot = KindFixture::makeSlot(c.kind, c.s1, c.s2);
        const std::vector<int> lit = litCycles(f, slot, 300);
        ASSERT_FALSE(lit.empty()) << c.name;
        EXPECT_EQ(lit.front(), c.firstLitCycle) << c.name;
        // The number of lit cycles reaches to the end of the run only if the level never drops
        // after it came on: for 51 that is 250 of 300.
        EXPECT_EQ(static_cast<int>(lit.size()), 300 - c.firstLitCycle + 1) << c.name;
    }
}

TEST(VolumeKinds, NoInputSignalEndsWithTheFirstLoudCycle) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(41, 10, 5);
    f.analysis.volume = 4;
    litCycles(f, slot, 60);
    f.analysis.volume = 5;  // 2 x 5 reaches the threshold
    EXPECT_EQ(f.tick(slot), 0);
    f.analysis.volume = 0;
    // The single loud cycle set the count back to zero, so the full wait of 50 quiet cycles is due
    // again.
    EXPECT_EQ(litCycles(f, slot, 51), std::vector<int>{51});
}

TEST(VolumeKinds, NoBeatsNeedsAStrongerBeatToEnd) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(52, 100, 1);  // 20 cycles at 20 ms
    litCycles(f, slot, 30);
    // Threshold 10 on beat / 2, 12 while on.
    f.analysis.beat = 22;
    EXPECT_EQ(f.tick(slot), 255);
    f.analysis.beat = 25;
    EXPECT_EQ(f.tick(slot), 0);
    // 19 / 2 = 9.5 is below the threshold of 10, so the wait of 20 cycles runs again and the 21st
    // is lit.
    f.analysis.beat = 19;
    EXPECT_EQ(litCycles(f, slot, 21), std::vector<int>{21});
}

TEST(VolumeKinds, SilentDetectionNeedsThirtyQuietCyclesAfterLoudSound) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(23, 51, 10);
    slot.params[kW4] = 60;  // a short intensity average between half and 1.3 x the threshold
    f.analysis.intensity = 60;
    f.analysis.intensityAvg = 100;
    EXPECT_EQ(f.tick(slot), 0);
    f.analysis.intensity = 170;  // lifts the short average above 1.3 x 51
    EXPECT_EQ(f.tick(slot), 0);
    // Loud sound puts the counter at -600. At 20 per quiet cycle it takes 30 cycles to get back to
    // 0, and the 31st lifts it above 0 and switches the level on.
    EXPECT_EQ(slot.params[kW5], -600.0f);
    f.analysis.intensity = 55;
    f.analysis.intensityAvg = 0;  // quiet: each cycle adds 20
    const std::vector<int> lit = litCycles(f, slot, 40);
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(lit.front(), 31);
}

TEST(VolumeKinds, SilentDetectionSwitchesOnAtOnceInDeepSilence) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(23, 51, 10);
    // Unlike in the test before, kW4 is not preset, so the short average lies below half the
    // threshold (25.5). That switches on at once and skips the count.
    f.analysis.intensityAvg = 100;  // the average alone would not switch on
    EXPECT_EQ(f.tick(slot), 255);
    EXPECT_EQ(slot.params[kW5], 999.0f);
}

TEST(VolumeKinds, LoudAndQuietCompareTheLongIntensityWithTheVolumeAverage) {
    struct Case {
        // The limits are 170 - 10 = 160 for loud and 170 + 10 = 180 for quiet; 159 and 181 lie
        // just beyond them. Loud means that the long intensity is low compared with the volume
        // average.
        float intensityLongAvg;
        int loud, quiet;
    };
    // Threshold 30: t = 10; volume average 100: L = 170.
    const std::vector<Case> cases = {
        {150, 255, 0}, {159, 255, 0}, {170, 0, 0}, {181, 0, 255}, {250, 0, 255},
    };
    for (const auto& c : cases) {
        KindFixture f;
        f.analysis.volumeAvg = 100;
        f.analysis.intensityLongAvg = c.intensityLongAvg;
        SymptomSlot loud = KindFixture::makeSlot(42, 30, 5);
        SymptomSlot quiet = KindFixture::makeSlot(43, 30, 5);
        EXPECT_EQ(f.tick(loud), c.loud) << c.intensityLongAvg;
        EXPECT_EQ(f.tick(quiet), c.quiet) << c.intensityLongAvg;
    }
}

TEST(VolumeKinds, VolumeIsLoudHoldsFiftyCyclesUnlessTheOppositeShows) {
    KindFixture f;
    f.analysis.volumeAvg = 100;
    SymptomSlot slot = KindFixture::makeSlot(42, 30, 5);
    f.analysis.intensityLongAvg = 150;
    EXPECT_EQ(f.tick(slot), 255);
    f.analysis.intensityLongAvg = 170;  // in between: the hold runs out
    // The tick that triggered it was the first of the 50 cycles, so 49 remain.
    EXPECT_EQ(litCycles(f, slot, 60).size(), 49u);
    f.analysis.intensityLongAvg = 150;
    EXPECT_EQ(f.tick(slot), 255);
    f.analysis.intensityLongAvg = 181;  // quiet cancels at once
    EXPECT_EQ(f.tick(slot), 0);
}

TEST(VolumeKinds, VolumeTrendsReactToTheChangeOfTheAverage) {
    struct Case {
        const char* name;
        float step;
        int rise, fall, continuous;
    };
    const std::vector<Case> cases = {
        {"rising", 20, 255, 0, 0},
        {"falling", -20, 0, 255, 0},
        {"steady", 0, 0, 0, 255},
        {"small change", 10, 0, 0, 255},  // 10 is not above Threshold 102 / 10
    };
    for (const auto& c : cases) {
        KindFixture f;
        SymptomSlot rise = KindFixture::makeSlot(44, 102, 5);
        SymptomSlot fall = KindFixture::makeSlot(45, 102, 5);
        SymptomSlot cont = KindFixture::makeSlot(47, 102, 5);
        // A new slot's first change is the whole average; let it leave the ring and the hold.
        f.analysis.volumeAvg = 50;
        // The ring holds 200 changes and each kind fills its own once per cycle, so 250 cycles are
        // enough to push out the first jump from 0 to 50.
        for (int i = 0; i < 250; ++i) {
            f.tick(rise);
            f.tick(fall);
            f.tick(cont);
        }
        // The step below only proves something if all slots start from the settled state: no trend
        // showing, continuous on.
        ASSERT_EQ(rise.output(), 0) << c.name;
        ASSERT_EQ(cont.output(), 255) << c.name;
        f.analysis.volumeAvg = 50 + c.step;
        EXPECT_EQ(f.tick(rise), c.rise) << c.name;
        EXPECT_EQ(f.tick(fall), c.fall) << c.name;
        EXPECT_EQ(f.tick(cont), c.continuous) << c.name;
    }
}

TEST(VolumeKinds, NewVolumeRiseFiresAtOnce) {
    KindFixture f;
    f.analysis.volumeAvg = 50;
    SymptomSlot slot = KindFixture::makeSlot(44, 102, 5);
    // The slot has no earlier average, so its first change is 50 - 0 = 50, well above 102 / 10 =
    // 10.2.
    EXPECT_EQ(f.tick(slot), 255);
}

TEST(VolumeKinds, TwoVolumeRiseSlotsShareOneRing) {
    // The average climbs by 1 per cycle for 150 cycles. One slot sums the last 150 changes; two
    // slots fill the shared ring twice per cycle, so their sum covers only the last 100 cycles.
    auto sumAfterRamp = [](int slots) {
        // A new fixture per call gives each run an empty ring; otherwise the second result would
        // contain changes of the first.
        KindFixture f;
        std::vector<SymptomSlot> s(slots, KindFixture::makeSlot(44, 102, 5));
        f.analysis.volumeAvg = 0;
        for (int i = 0; i < 300; ++i) {
            for (auto& slot : s)
                f.tick(slot);
        }
        for (int i = 1; i <= 150; ++i) {
            f.analysis.volumeAvg = static_cast<float>(i);
            for (auto& slot : s)
                f.tick(slot);
        }
        // kW5 holds the sum over the ring. With two slots, its 200 entries are 100 cycles times
        // two changes of 1, which gives 200, although the average rose by only 150.
        return s.back().params[kW5];
    };
    EXPECT_FLOAT_EQ(sumAfterRamp(1), 150.0f);
    EXPECT_FLOAT_EQ(sumAfterRamp(2), 200.0f);
}

TEST(VolumeKinds, EachTrendKindHasItsOwnRing) {
    KindFixture f;
    SymptomSlot rise = KindFixture::makeSlot(44, 102, 5);
    SymptomSlot fall = KindFixture::makeSlot(45, 102, 5);
    f.analysis.volumeAvg = 30;
    f.tick(rise);
    f.tick(fall);
    EXPECT_FLOAT_EQ(rise.params[kW5], 30.0f);
    // With a ring shared between the two kinds, the second slot would find the first one's change
    // in it and reach 60.
    EXPECT_FLOAT_EQ(fall.params[kW5], 30.0f);
    EXPECT_EQ(f.shared.volumeRise.position, 1);
    EXPECT_EQ(f.shared.volumeFall.position, 1);
    EXPECT_EQ(f.shared.volumeContinuous.position, 0);
}

TEST(VolumeKinds, StroboPeriods) {
    struct Case {
        float pulseRatio, speed;
        int cycles;
        std::vector<int> lit;
    };
    const std::vector<Case> cases = {
        // One flash in every S2 + 2 = 11 cycles.
        {0, 9, 33, {11, 22, 33}},
        {0, 0, 6, {2, 4, 6}},
        // Full pulse ratio: always lit.
        {255, 3, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        KindFixture f;
        // The flash comes in the last cycle of a period, not the first: at speed 9 the first one
        // is in cycle 11.
        SymptomSlot slot = KindFixture::makeSlot(26, c.pulseRatio, c.speed);
        EXPECT_EQ(litCycles(f, slot, c.cycles), c.lit) << c.pulseRatio << " / " << c.speed;
    }
}

TEST(VolumeKinds, AutoTriangleSpeeds) {
    {
        // Speed 0: 33.5 per cycle, the wave wraps to 0 in cycle 16.
        KindFixture f;
        SymptomSlot slot = KindFixture::makeSlot(25, 102, 0);
        std::vector<int> seen;
        for (int i = 0; i < 17; ++i)
            seen.push_back(f.tick(slot));
        EXPECT_EQ(seen[0], 33);
        EXPECT_EQ(seen[1], 67);
        EXPECT_EQ(seen[7], 241);  // 510 - 268.3 on the way down
        // Cycle 16 would reach about 536.6, past the end of the wave at 510. The excess is dropped
        // and not carried over, so cycle 17 gives 33 again like cycle 1.
        EXPECT_EQ(seen[15], 0);
        EXPECT_EQ(seen[16], 33);
    }
    {
        // Speed 50: 0.2 per cycle, a whole triangle takes 2550 cycles.
        KindFixture f;
        SymptomSlot slot = KindFixture::makeSlot(25, 102, 50);
        int peak = 0;
        int peakCycle = 0;
        int wrapCycle = 0;
        for (int cycle = 1; cycle <= 2600 && wrapCycle == 0; ++cycle) {
            // kW7 is the position in the wave. It only grows within a triangle, so a smaller value
            // after the tick marks the wrap.
            const float before = slot.params[kW7];
            const int level = f.tick(slot);
            // Only a higher level counts, so this notes the first cycle at the top. If rounding
            // down leaves 254 as the top, that is near 254 / 0.2 = 1270, still within 5 of 1275.
            if (level > peak) {
                peak = level;
                peakCycle = cycle;
            }
            if (slot.params[kW7] < before)
                wrapCycle = cycle;
        }
        EXPECT_GE(peak, 254);
        EXPECT_NEAR(peakCycle, 1275, 5);
        EXPECT_NEAR(wrapCycle, 2551, 3);
    }
}

TEST(VolumeKinds, MoveVolumeSpeedRunsAboveItsThresholdWithHysteresis) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(21, 26, 20);
    f.analysis.volume = 5000;  // fast enough to move in a few cycles
    f.analysis.volumeAvg = 25;
    EXPECT_EQ(f.tick(slot), 0);
    f.analysis.volumeAvg = 27;
    const int first = f.tick(slot);
    EXPECT_GT(first, 0);
    f.analysis.volumeAvg = 22;  // 22 + 5 still above 26
    EXPECT_GT(f.tick(slot), first);
    // 21 + 5 only equals the threshold of 26 and does not exceed it, so the movement stops and the
    // level falls to 0.
    f.analysis.volumeAvg = 21;
    EXPECT_EQ(f.tick(slot), 0);
    f.analysis.volumeAvg = 22;  // stopped: the full threshold again
    EXPECT_EQ(f.tick(slot), 0);
}

}  // namespace
}  // namespace tarvolin
