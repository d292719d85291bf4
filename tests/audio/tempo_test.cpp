// The tempo trackers on hand-made bass and beat sequences: BPM III's lag, tempo, phase and
// timing rules, the manual BPM override and its window logic, and the kinds that read them.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "audio/support/analysis_rig.h"
#include "platform/manual_clock.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/tempo_trackers.h"

namespace tarvolin {
namespace {

// BPM III run once per cycle on a manual clock, with a bass pulse every `lag` cycles.
struct Bpm3Driver {
    explicit Bpm3Driver(int period) : periodMs(period) {}

    void Cycle(float bass, double lateMs = 0.0) {
        clock.setNanoseconds(static_cast<std::int64_t>((cycle * periodMs + lateMs) * 1e6));
        analysis.bass = bass;
        tracker.done = false;
        RunBpm3(tracker, manual, analysis, clock, periodMs);
        ++cycle;
    }
    void Pulses(int cycles, int lag) {
        for (int i = 0; i < cycles; ++i)
            Cycle(cycle % lag == 0 ? 200.0f : 0.0f);
    }

    TempoTracker tracker;
    ManualBpm manual;
    AnalysisState analysis;
    ManualClock clock;
    int periodMs;
    int cycle = 0;
};

struct LagCase {
    int periodMs;
    int lag;
    int bpm;
};
// ctest names each case after its printed parameter, which by default is the struct's bytes.
void PrintTo(const LagCase& c, std::ostream* out) {
    *out << c.periodMs << "ms_lag" << c.lag;
}

class Bpm3Lag : public ::testing::TestWithParam<LagCase> {};

TEST_P(Bpm3Lag, FindsThePulseSpacingAndItsTempo) {
    const LagCase c = GetParam();
    Bpm3Driver d(c.periodMs);
    d.Pulses(700, c.lag);
    EXPECT_EQ(d.tracker.bestLag, c.lag);
    EXPECT_EQ(d.tracker.tempoBpm, c.bpm);
    EXPECT_EQ(d.tracker.diagnostics[2], 2.0f * c.lag);
}

// Lags 15..39 cover 200 down to 77 BPM at 20 ms and 133 down to 51 BPM at 30 ms.
INSTANTIATE_TEST_SUITE_P(Periods, Bpm3Lag,
                         ::testing::Values(LagCase{20, 25, 120}, LagCase{20, 20, 150},
                                           LagCase{20, 39, 76}, LagCase{30, 20, 100},
                                           LagCase{30, 39, 51}, LagCase{30, 25, 80}));

TEST(Bpm3, PredictsTheBeatAroundEachPulseAndGainsQuality) {
    Bpm3Driver d(20);
    d.Pulses(600, 25);
    // Phase 1 (offset 0): the 6 cycles from 3 before a pulse to 2 after it carry the beat.
    std::vector<int> beats;
    float quality = d.tracker.quality;
    for (int i = 0; i < 50; ++i) {
        d.Cycle(d.cycle % 25 == 0 ? 200.0f : 0.0f);
        if (d.tracker.bpm3Beat)
            beats.push_back(d.cycle - 1);
    }
    ASSERT_EQ(beats.size(), 12u);
    for (int b : beats) {
        const int phase = b % 25;
        EXPECT_TRUE(phase >= 22 || phase <= 2) << b;
    }
    EXPECT_GT(d.tracker.quality, quality);
    EXPECT_GT(quality, 0.0f);

    // Without any bass for more than 160 cycles the quality falls to 0.
    for (int i = 0; i < 400; ++i)
        d.Cycle(0.0f);
    EXPECT_EQ(d.tracker.quality, 0.0f);
}

TEST(Bpm3, KeepsOneSamplePerPeriodOfRealTime) {
    Bpm3Driver d(20);
    d.Cycle(100);  // the first run only takes the clock origin
    std::vector<int> written;
    auto step = [&](double lateMs) {
        const int before = d.tracker.historyIndex;
        d.Cycle(100, lateMs);
        written.push_back((d.tracker.historyIndex - before + 500) % 500);
    };
    step(0);
    step(0);
    step(15);  // 15 ms late: more than period / 2 + 1, so an extra sample
    step(0);   // back on time, which is now early against the advanced clock: skipped
    step(0);
    step(-12);  // 12 ms early: skipped
    step(0);    // 12 ms "late" relative to the pulled-back clock: two samples
    step(0);
    EXPECT_EQ(written, (std::vector<int>{1, 1, 2, 0, 1, 0, 2, 1}));

    // A gap of more than a second resynchronises with one sample.
    const int before = d.tracker.historyIndex;
    d.cycle += 100;
    d.Cycle(100);
    EXPECT_EQ((d.tracker.historyIndex - before + 500) % 500, 1);
}

TEST(ManualBpmOverride, At120BpmBeatsFor92MsOfEvery500) {
    Bpm3Driver d(20);
    d.manual.created(d.clock);  // tick 0
    d.manual.editChanged("120");
    d.manual.setUseManual(true);
    struct Expect {
        int tickMs;
        int beat;
    };
    for (Expect e :
         {Expect{0, 255}, Expect{20, 255}, Expect{111, 255}, Expect{112, 0}, Expect{519, 0},
          Expect{520, 255}, Expect{611, 255}, Expect{612, 0}, Expect{1020, 255}}) {
        d.clock.setNanoseconds(static_cast<std::int64_t>(e.tickMs) * 1'000'000);
        d.analysis.bass = 0;
        d.tracker.done = false;
        RunBpm3(d.tracker, d.manual, d.analysis, d.clock, 20);
        EXPECT_EQ(d.tracker.bpm3Beat, e.beat) << e.tickMs;
        EXPECT_EQ(d.tracker.quality, 255.0f);
        EXPECT_EQ(d.tracker.tempoBpm, 120);
    }
    // Unchecked, detection takes over again (here: no bass at all, so no beat).
    d.manual.setUseManual(false);
    d.clock.setNanoseconds(1'040'000'000);
    d.tracker.done = false;
    RunBpm3(d.tracker, d.manual, d.analysis, d.clock, 20);
    EXPECT_EQ(d.tracker.bpm3Beat, 0);
    EXPECT_EQ(d.tracker.tempoBpm, 200);  // the first lag, 15 cycles
}

struct TypedCase {
    const char* text;
    double bpm;
};
void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << "'" << c.text << "'";
}

class ManualBpmTyping : public ::testing::TestWithParam<TypedCase> {};

TEST_P(ManualBpmTyping, ReadsTheTempoOrFallsBackTo130) {
    ManualBpm m;
    m.editChanged(GetParam().text);
    EXPECT_DOUBLE_EQ(m.manualBpm(), GetParam().bpm);
    EXPECT_DOUBLE_EQ(m.beatPeriodMs(), 60000.0 / GetParam().bpm);
}

INSTANTIATE_TEST_SUITE_P(Texts, ManualBpmTyping,
                         ::testing::Values(TypedCase{"120", 120}, TypedCase{"0", 130},
                                           TypedCase{"x", 130}, TypedCase{"", 130},
                                           TypedCase{"-20", 130}, TypedCase{"60000", 60000},
                                           TypedCase{"60001", 130}, TypedCase{"98.5", 98.5},
                                           TypedCase{"140 BPM", 140}));

TEST(ManualBpmWindow, PlusMinusStepATenthAndSuppressTheirOwnEdit) {
    ManualBpm m;
    EXPECT_EQ(m.step("120.0", 0.1), "120.1");
    m.editChanged("120.1");  // the edit change caused by the button is not read back
    EXPECT_DOUBLE_EQ(m.manualBpm(), 120.0 + 0.1);
    EXPECT_EQ(m.step("abc", -0.1), "129.9");
    EXPECT_NEAR(m.beatPeriodMs(), 60000.0 / 129.9, 1e-9);
    m.editChanged("abc");  // suppressed once
    m.editChanged("90");
    EXPECT_DOUBLE_EQ(m.manualBpm(), 90.0);
}

TEST(ManualBpmWindow, TappingAveragesTheLastFourIntervals) {
    ManualClock clock;
    ManualBpm m;
    m.created(clock);
    EXPECT_NEAR(m.manualBpm(), 60000.0 / 460 + 0.5, 1e-9);
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i) {
        clock.advanceMs(500);
        shown.push_back(m.tap(clock));
    }
    // The ring starts empty, so the first accepted tap averages 500 with three zeros; a tap far
    // from that average restarts the ring without changing the period.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"480.0", "480.0", "120.0", "120.0", "120.0", "120.0"}));
    EXPECT_DOUBLE_EQ(m.manualBpm(), 120.5);  // rounds BPM III's whole-number tempo
    EXPECT_EQ(m.tapStartTick(), 3000u);

    clock.advanceMs(5000);  // too long: a new tempo starts, the period stays
    EXPECT_EQ(m.tap(clock), "120.0");
    EXPECT_DOUBLE_EQ(m.averageInterval(), 5000.0);
}

// BPM II's scores straight from their definition, one position at a time.
StartScores LiteralScores(const std::array<std::uint8_t, Bpm2State::kHistory>& h) {
    StartScores out;
    for (int t = 0; t < 100; ++t) {
        out.score[t] = -100;
        out.lag[t] = 0;
        if (h[t] != 255)
            continue;
        for (int lag = 10; lag <= 49; ++lag) {
            int score = 0;
            for (int p = t + lag; p < 499; p += lag)
                score += h[p] == 255 ? 1 : -1;
            if (lag == 10 || score > out.score[t]) {
                out.score[t] = score;
                out.lag[t] = lag;
            }
        }
    }
    return out;
}

TEST(Bpm2, SearchMatchesTheDefinitionForSparseAndDenseHistories) {
    std::mt19937 rng(5);
    for (double density : {0.0, 0.02, 0.1, 0.24, 0.25, 0.5, 0.9, 1.0}) {
        for (int round = 0; round < 20; ++round) {
            std::array<std::uint8_t, Bpm2State::kHistory> h{};
            std::bernoulli_distribution pulse(density);
            for (auto& e : h)
                e = pulse(rng) ? 255 : 0;
            StartScores got;
            ScoreStarts(h, got);
            const StartScores expected = LiteralScores(h);
            ASSERT_EQ(got.score, expected.score) << density;
            ASSERT_EQ(got.lag, expected.lag) << density;
        }
    }
}

// The BPM III kinds read one tracker run per cycle.
class Bpm3Kinds : public ::testing::Test {
protected:
    Bpm3Kinds() {
        context.analysis = &analysis;
        context.clock = &clock;
        context.shared = &shared;
        context.periodMs = 20;
        shared.tempo.bpm3.done = true;  // the values below are this cycle's result
    }
    float Level(SymptomType kind, float s1, float s2) {
        SymptomSlot slot = testing::MakeSlot(kind, s1, s2);
        return evaluatorTable()[kind](slot, context);
    }
    AnalysisState analysis;
    ManualClock clock;
    SharedDetectorState shared;
    EvaluationContext context;
};

TEST_F(Bpm3Kinds, SpeedFastAndSlowFromTempoAndQuality) {
    TempoTracker& tr = shared.tempo.bpm3;
    tr.tempoBpm = 120;
    tr.quality = 100;
    struct Case {
        float s1, s2;
        float speed, fast, slow;
    };
    for (Case c : {Case{0, 16, 120, 0, 255}, Case{0, 17.1f, 128, 255, 0}, Case{0, 50, 255, 255, 0},
                   Case{101, 16, 120, 0, 255}, Case{102, 16, 0, 0, 0}, Case{0, 0, 0, 0, 255}}) {
        EXPECT_EQ(Level(38, c.s1, c.s2), c.speed) << c.s1 << "/" << c.s2;
        EXPECT_EQ(Level(39, c.s1, c.s2), c.fast) << c.s1 << "/" << c.s2;
        EXPECT_EQ(Level(40, c.s1, c.s2), c.slow) << c.s1 << "/" << c.s2;
    }
}

TEST_F(Bpm3Kinds, Bpm3SlotGatesOnQualityAndShowsTheDiagnostics) {
    TempoTracker& tr = shared.tempo.bpm3;
    tr.bpm3Beat = 255;
    tr.quality = 0;
    tr.diagnostics = {30, 50, 50, 0};
    SymptomSlot slot = testing::MakeSlot(46, 0, 5);  // setting1 0 always passes
    EXPECT_EQ(evaluatorTable()[46](slot, context), 255.0f);
    EXPECT_EQ(slot.modeFlags() & kZeroOutputEnable, kZeroOutputEnable);
    EXPECT_EQ(slot.params[kW4], 30.0f);
    EXPECT_EQ(slot.params[kW5], 50.0f);
    EXPECT_EQ(slot.params[kW6], 50.0f);
    EXPECT_EQ(slot.params[kW8], 0.0f);

    slot.params[kSetting1] = 51;  // quality 0 < 50
    EXPECT_EQ(evaluatorTable()[46](slot, context), 0.0f);
    EXPECT_EQ(slot.modeFlags() & kZeroOutputEnable, 0);
}

TEST_F(Bpm3Kinds, ExperimentalTrackerRunsOncePerCycleForAllItsSlots) {
    SymptomSlot first = testing::MakeSlot(22, 0, 3);
    SymptomSlot second = testing::MakeSlot(22, 0, 3);
    analysis.volume = 50;
    analysis.beat = 200;
    std::vector<float> a, b;
    for (int cycle = 0; cycle < 300; ++cycle) {
        analysis.beat = cycle % 20 == 0 ? 200.0f : 0.0f;
        a.push_back(evaluatorTable()[22](first, context));
        const BpmExpState before = shared.tempo.bpmExp;
        b.push_back(evaluatorTable()[22](second, context));
        ASSERT_EQ(shared.tempo.bpmExp.count, before.count);
        ASSERT_EQ(shared.tempo.bpmExp.threshold, before.threshold);
        shared.tempo.clearBpmExpMark();
    }
    EXPECT_EQ(a, b);
    EXPECT_GT(shared.tempo.bpmExp.confidence, 0.0f);
    EXPECT_NEAR(shared.tempo.bpmExp.tempo, 100.0f, 0.01f);  // 2000 / 20 cycles
}

}  // namespace
}  // namespace tarvolin
