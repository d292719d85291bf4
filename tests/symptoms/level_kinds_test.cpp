#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/debug_info.h"
#include "symptoms/level_kind_fixture.h"

namespace tarvolin {
namespace {

using testing::KindFixture;

struct OneCycleCase {
    const char* name;
    int kind;
    float s1, s2;
    std::function<void(AnalysisState&)> set;
    int expected;
};

TEST(LevelKinds, FirstCycleLevels) {
    const std::vector<OneCycleCase> cases = {
        // 255 x (128 / 255)^4 = 16.2
        {"bass curve", 3, 100, 5, [](AnalysisState& a) { a.bass = 128; }, 16},
        {"mid curve limited", 4, 200, 5, [](AnalysisState& a) { a.mid = 128; }, 255},
        {"high curve", 5, 50, 5, [](AnalysisState& a) { a.high = 255; }, 15},
        {"curve ignores other bands", 3, 100, 5, [](AnalysisState& a) { a.mid = a.high = 255; }, 0},
        // Speed 5 scales the analysis average by Output Force.
        {"average bass at speed 5", 6, 100, 5,
         [](AnalysisState& a) {
             a.bassAvg = 60;
             a.bass = 200;
         },
         50},
        {"average below 10 is 0", 6, 100, 5, [](AnalysisState& a) { a.bassAvg = 5; }, 0},
        // Any other Speed smooths the band itself, half-way in the first cycle at Speed 0, and
        // Output Force has no effect.
        {"average mid smooths the band", 7, 255, 0,
         [](AnalysisState& a) {
             a.mid = 100;
             a.midAvg = 200;
         },
         40},
        {"average high at speed 5", 8, 50, 5, [](AnalysisState& a) { a.highAvg = 100; }, 40},
        {"average volume", 12, 128, 0, [](AnalysisState& a) { a.volume = 100; }, 50},
        {"average volume force", 12, 255, 0, [](AnalysisState& a) { a.volume = 100; }, 99},
        {"intensity in freq", 13, 102, 5, [](AnalysisState& a) { a.volume = 100; }, 100},
        {"intensity in time limited", 14, 102, 5, [](AnalysisState& a) { a.intensity = 300; }, 255},
        {"intensity in time", 14, 51, 5, [](AnalysisState& a) { a.intensity = 100; }, 50},
    };
    for (const auto& c : cases) {
        KindFixture f;
        c.set(f.analysis);
        SymptomSlot slot = KindFixture::makeSlot(c.kind, c.s1, c.s2);
        EXPECT_EQ(f.tick(slot), c.expected) << c.name;
    }
}

TEST(LevelKinds, PeakHoldKeepsThePeakForItsHoldThenFollows) {
    struct Case {
        const char* name;
        int kind;
        float s1, s2;
        int heldCycles;
    };
    // Tone Detector holds for 5 cycles whatever its sliders say; the others for setting2.
    const std::vector<Case> cases = {
        {"bass level output", 3, 100, 3, 3},
        {"intensity in freq", 13, 102, 7, 7},
        {"tone detector", 50, 10, 2, 5},
    };
    for (const auto& c : cases) {
        KindFixture f;
        SymptomSlot slot = KindFixture::makeSlot(c.kind, c.s1, c.s2);
        auto put = [&](float value) {
            f.analysis.bass = value;
            f.analysis.volume = value;
            f.spectrum[10] = value / 4.0f;  // x 2^2
        };
        put(255);
        const int peak = f.tick(slot);
        EXPECT_GT(peak, 100) << c.name;
        put(160);
        const int lower = [&] {
            KindFixture g;
            g.analysis.bass = g.analysis.volume = 160;
            g.spectrum[10] = 40;
            SymptomSlot fresh = KindFixture::makeSlot(c.kind, c.s1, c.s2);
            return g.tick(fresh);
        }();
        std::vector<int> seen;
        for (int i = 0; i < c.heldCycles + 1; ++i)
            seen.push_back(f.tick(slot));
        std::vector<int> expected(c.heldCycles - 1, peak);
        expected.push_back(lower);  // the hold is over: the current value again
        expected.push_back(lower);  // and a new (lower) peak held from now on
        EXPECT_EQ(seen, expected) << c.name;
    }
}

TEST(LevelKinds, ToneDetectorReadsOnlyItsBin) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(50, 10, 28);
    f.spectrum[9] = 200;
    f.spectrum[11] = 200;
    EXPECT_EQ(f.tick(slot), 0);
    f.spectrum[10] = 0.1f;  // 0.1 x 28^2 = 78.4
    EXPECT_EQ(f.tick(slot), 78);
}

TEST(LevelKinds, ZoomPlacesOneAverageBetweenTheOthers) {
    struct Case {
        float bass, mid, high;
        int bassZoom, midZoom, highZoom;
    };
    const std::vector<Case> cases = {
        {10, 20, 30, 0, 127, 255},
        {30, 10, 20, 255, 0, 127},
        // Equal averages would divide by zero: all three read 0.
        {40, 40, 40, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        KindFixture f;
        f.analysis.bassAvg = c.bass;
        f.analysis.midAvg = c.mid;
        f.analysis.highAvg = c.high;
        SymptomSlot b = KindFixture::makeSlot(35, 102, 5);
        SymptomSlot m = KindFixture::makeSlot(36, 102, 5);
        SymptomSlot h = KindFixture::makeSlot(37, 102, 5);
        EXPECT_EQ(f.tick(b), c.bassZoom) << c.bass << " " << c.mid << " " << c.high;
        EXPECT_EQ(f.tick(m), c.midZoom) << c.bass << " " << c.mid << " " << c.high;
        EXPECT_EQ(f.tick(h), c.highZoom) << c.bass << " " << c.mid << " " << c.high;
    }
}

TEST(LevelKinds, PrimaryColourLatchesUntilTheBandLosesItsLead) {
    // Sensitivity 66: on when the bass average exceeds mid + high (50 here), held until it
    // falls below 50 / 66 of that sum (37.9).
    KindFixture f;
    f.analysis.midAvg = 25;
    f.analysis.highAvg = 25;
    SymptomSlot slot = KindFixture::makeSlot(9, 66, 5);
    const std::vector<std::pair<float, int>> steps = {
        {49, 0}, {51, 255}, {40, 255}, {38, 255}, {37, 0}, {40, 0}, {51, 255},
    };
    for (const auto& [bassAvg, expected] : steps) {
        f.analysis.bassAvg = bassAvg;
        EXPECT_EQ(f.tick(slot), expected) << "bassAvg " << bassAvg;
    }
}

TEST(LevelKinds, EachPrimaryColourWatchesItsOwnBand) {
    struct Case {
        float bass, mid, high;
        int low, midColour, high255;
    };
    const std::vector<Case> cases = {
        {100, 10, 10, 255, 0, 0},
        {10, 100, 10, 0, 255, 0},
        {10, 10, 100, 0, 0, 255},
        {50, 50, 50, 0, 0, 0},
    };
    for (const auto& c : cases) {
        KindFixture f;
        f.analysis.bassAvg = c.bass;
        f.analysis.midAvg = c.mid;
        f.analysis.highAvg = c.high;
        SymptomSlot low = KindFixture::makeSlot(9, 102, 5);
        SymptomSlot mid = KindFixture::makeSlot(10, 102, 5);
        SymptomSlot high = KindFixture::makeSlot(11, 102, 5);
        EXPECT_EQ(f.tick(low), c.low);
        EXPECT_EQ(f.tick(mid), c.midColour);
        EXPECT_EQ(f.tick(high), c.high255);
    }
}

TEST(LevelKinds, ContrapositeWidensItsWindowWhileOn) {
    // Sensitivity 255 leaves no width of its own: only the widening of 7 while on.
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(28, 255, 5);
    f.analysis.bassAvg = f.analysis.midAvg = f.analysis.highAvg = 10;
    EXPECT_EQ(f.tick(slot), 25);  // Output Level 5 x 5.1
    f.analysis.highAvg = 16;      // 4 away from the mean 12
    EXPECT_EQ(f.tick(slot), 25);
    SymptomSlot fresh = KindFixture::makeSlot(28, 255, 5);
    EXPECT_EQ(f.tick(fresh), 0);
}

TEST(LevelKinds, FrequencySpeedCountsZeroCrossings) {
    struct Case {
        const char* name;
        std::function<void(std::array<std::int16_t, 512>&)> fill;
        int count;
    };
    const std::vector<Case> cases = {
        // Every pair of zeros counts twice: 1022, limited to 255 as a level.
        {"silence", [](auto& b) { b.fill(0); }, 1022},
        {"constant", [](auto& b) { b.fill(300); }, 0},
        {"one step",
         [](auto& b) {
             for (std::size_t i = 0; i < b.size(); ++i)
                 b[i] = i < 256 ? 500 : -500;
         },
         1},
        {"one zero sample",
         [](auto& b) {
             b.fill(500);
             b[100] = 0;
         },
         2},
        {"alternating",
         [](auto& b) {
             for (std::size_t i = 0; i < b.size(); ++i)
                 b[i] = i % 2 ? 800 : -800;
         },
         511},
        {"last pair",
         [](auto& b) {
             b.fill(500);
             b[511] = -1;
         },
         1},
    };
    for (const auto& c : cases) {
        KindFixture f;
        c.fill(f.block);
        SymptomSlot slot = KindFixture::makeSlot(51, 102, 5);
        const float level = evaluatorTable()[51](slot, f.context);
        EXPECT_EQ(level, std::min(c.count, 255)) << c.name;
        EXPECT_EQ(slot.output(), c.count) << c.name;
    }
}

TEST(LevelKinds, MuffledSwitchesOnAfterItsTimeAndHoldsWithAHigherThreshold) {
    struct Case {
        int periodMs;
        float s2;
        int onCycle;
    };
    // S2 x 0.4 s: 7 x 400 / 20 = 140 cycles; at 30 ms 93.3 cycles; the level comes one later.
    const std::vector<Case> cases = {{20, 7, 141}, {30, 7, 94}, {20, 1, 21}};
    for (const auto& c : cases) {
        KindFixture f;
        f.context.periodMs = c.periodMs;
        f.analysis.intensityLongAvg = 100;  // threshold 100 at Threshold 100
        f.analysis.high = 200;
        f.analysis.beat = 200;
        f.analysis.mid = 50;
        SymptomSlot slot = KindFixture::makeSlot(53, 100, c.s2);
        int first = 0;
        for (int cycle = 1; cycle <= 200 && first == 0; ++cycle) {
            if (f.tick(slot) == 255)
                first = cycle;
        }
        EXPECT_EQ(first, c.onCycle) << c.periodMs << " ms, S2 " << c.s2;
        // While on the threshold is 20 % higher: 110 stays muffled, 125 is not.
        f.analysis.mid = 110;
        EXPECT_EQ(f.tick(slot), 255);
        f.analysis.mid = 125;
        EXPECT_EQ(f.tick(slot), 0);
    }
}

TEST(LevelKinds, MuffledWatchesEachBandAgainstItsOwnThreshold) {
    // Threshold 100 on an intensity average of 100: high below 104, mid below 100, beat below
    // 120 count as quiet.
    struct Case {
        float high, mid, beat;
        bool on;
    };
    const std::vector<Case> cases = {
        {103, 200, 200, true}, {105, 200, 200, false}, {200, 99, 200, true},
        {200, 200, 119, true}, {200, 200, 121, false}, {200, 100, 200, false},
    };
    for (const auto& c : cases) {
        KindFixture f;
        f.analysis.intensityLongAvg = 100;
        f.analysis.high = c.high;
        f.analysis.mid = c.mid;
        f.analysis.beat = c.beat;
        SymptomSlot slot = KindFixture::makeSlot(53, 100, 1);
        int last = 0;
        for (int i = 0; i < 25; ++i)
            last = f.tick(slot);
        EXPECT_EQ(last, c.on ? 255 : 0) << c.high << " " << c.mid << " " << c.beat;
    }
}

TEST(LevelKinds, MidSpeakerReadsBins10To59AgainstItsAverage) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(29, 102, 0);
    f.spectrum[9] = 100;
    f.spectrum[60] = 100;
    EXPECT_EQ(f.tick(slot), 0);
    for (int bin = 10; bin <= 59; ++bin)
        f.spectrum[bin] = 1;  // x = 30 x 50 = 1500
    EXPECT_EQ(f.tick(slot), 255);
    // A steady sound raises the average until it is no longer 1.1 times exceeded.
    int cycles = 0;
    while (f.tick(slot) == 255 && cycles < 1000)
        ++cycles;
    EXPECT_LT(cycles, 1000);
    EXPECT_GT(cycles, 50);
}

TEST(LevelKinds, MaxPowerDetectRaisesItsThresholdAtEveryTrigger) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(17, 125, 30);
    // Threshold (125 + 0) x 0.8 = 100; beat + bass 700 gives 700 / 6 = 116.7.
    f.analysis.beat = 350;
    f.analysis.bass = 350;
    int on = 0;
    for (int i = 0; i < 100; ++i)
        on += f.tick(slot) == 255 ? 1 : 0;
    EXPECT_EQ(on, 30) << "one trigger, held for Backwardness Cutoff cycles";
    EXPECT_GT(slot.params[kW4], 30.0f);
    EXPECT_NEAR(slot.params[kW6], 700.0f / 6.0f, 1e-3);
    // The first cycles after start-up or "Reset" drop the offset: the same power fires again.
    f.analysis.cycleCount = 2;
    EXPECT_EQ(f.tick(slot), 255);
}

TEST(LevelKinds, MaxPowerDetectSlotsShareOneHistory) {
    // A single loud cycle stays in the three-entry history for three shifts. One slot shifts
    // once per cycle; two slots shift twice, so the peak is gone a cycle sooner.
    auto peakSeenInCycle3 = [](int slots) {
        KindFixture f;
        std::vector<SymptomSlot> s(slots, KindFixture::makeSlot(17, 125, 30));
        std::vector<float> seen;
        for (int cycle = 1; cycle <= 3; ++cycle) {
            f.analysis.beat = cycle == 1 ? 600 : 0;
            for (auto& slot : s)
                f.tick(slot);
            seen.push_back(s.front().params[kW6]);
        }
        return seen[2];
    };
    EXPECT_FLOAT_EQ(peakSeenInCycle3(1), 100.0f);
    EXPECT_FLOAT_EQ(peakSeenInCycle3(2), 0.0f);
}

TEST(LevelKinds, FrequencySaturationSmoothsItsOwnOutput) {
    KindFixture f;
    SymptomSlot slot = KindFixture::makeSlot(18, 102, 5);
    // With no sound the measure tends to 128 through the stored (truncated) output.
    EXPECT_EQ(f.tick(slot), 4);  // 128 / 31
    EXPECT_EQ(f.tick(slot), 8);  // (30 x 4 + 128) / 31
    f.analysis.intensity = 1000;
    EXPECT_EQ(f.tick(slot), 0);  // limited at 0
}

TEST(LevelKinds, FrequencySaturationPublishesRow9OnlyWhileDebugInfoIsOpen) {
    KindFixture f;
    DebugInfoRows rows;
    f.context.debugRows = &rows;
    SymptomSlot slot = KindFixture::makeSlot(18, 102, 5);
    f.tick(slot);
    EXPECT_EQ(rows.rowText(9), "");
    rows.setOpen(true);
    f.tick(slot);
    EXPECT_EQ(rows.rowText(9).rfind("Freq Saturation", 0), 0u) << rows.rowText(9);
    EXPECT_EQ(rows.rowText(8), "");
}

}  // namespace
}  // namespace tarvolin
