#include "engine/processing_tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_analysis.h"
#include "engine/dj_button_bank.h"
#include "engine/message_bus.h"
#include "engine/support/recording_stages.h"
#include "engine/support/scripted_symptoms.h"
#include "engine/support/usb_status_recorder.h"
#include "platform/manual_clock.h"
#include "platform/sound_devices.h"

namespace tarvolin {
namespace {

using testing::RecordingStages;
using testing::ScriptedSymptoms;

// A 20 ms cycle on a manual clock, driven one tick at a time.
class CycleTest : public ::testing::Test {
protected:
    CycleTest() {
        stages.clock = &clock;
        env.clock = &clock;
        env.stages = &stages;
        env.djButtons = &dj;
        symptoms.wire(env);
    }

    // Runs one cycle `afterMs` after the previous one started.
    void tickAfter(double afterMs) {
        clock.setNanoseconds(lastStartNs + static_cast<std::int64_t>(afterMs * 1e6));
        lastStartNs = clock.nanoseconds();
        ProcessingTick(state, env);
    }
    void tick() { tickAfter(state.periodMs.load()); }

    const DmxUniverse& lastSent() const { return stages.sent.back().frame; }

    void setLiveScene(bool sceneOn, bool exclusive, bool chaseOn, const SceneData& scene,
                      const ChaseData& chase) {
        state.liveHandover.publish(sceneOn, exclusive, chaseOn, &scene, &chase);
    }

    void setDjButton(int index, std::int32_t content, bool solo) {
        dj.with([&](auto& buttons, int& current) {
            buttons[index].active = 1;
            buttons[index].content = content;
            buttons[index].solo = solo ? 1 : 0;
            buttons[index].fileName = "x";
            current = index;
        });
    }

    ManualClock clock;
    RecordingStages stages;
    ScriptedSymptoms symptoms;
    EngineState state;
    DjButtonBank dj;
    CycleEnvironment env;
    std::int64_t lastStartNs = 0;
};

// A chase of two columns on channel 1 (50, then 60) whose fades last one 20 ms cycle.
ChaseData twoColumnChase(int channel = 0) {
    ChaseData chase{};
    chase.makeEmpty();
    chase.at(channel, 1) = 50;
    chase.at(channel, 2) = 60;
    chase.times[1] = chase.times[2] = 0.02f;
    return chase;
}

TEST_F(CycleTest, StagesRunInTheirOrderAndTheFrameIsSentOnce) {
    tick();
    const std::vector<std::string> expected = {"prepareAudio", "computeBandLevels",
                                               "applySpeedLimit", "sendFrame", "writeLptLights"};
    EXPECT_EQ(stages.calls, expected);
    ASSERT_EQ(stages.sent.size(), 1u);
    EXPECT_EQ(stages.sent[0].outputMode, kOutputMode256);
    EXPECT_EQ(lastSent(), DmxUniverse{});  // nothing drives the output
}

TEST_F(CycleTest, LaterSourcesWinInMergeOrder) {
    // Every source writes channels 1..5 with its own value; each later one leaves a channel to
    // the earlier ones by writing 0 there.
    symptoms.frame = [](DmxUniverse& work) {
        for (int c = 0; c < 5; ++c)
            work[c] = 10;
    };
    stages.speedLimit = [](DmxUniverse& work) { work[4] = 11; };
    setDjButton(0, kDjScene, false);
    dj.with([](auto& buttons, int) {
        buttons[0].scene[1] = 20;
        buttons[0].scene[2] = 20;
        buttons[0].scene[3] = 20;
    });
    SceneData live{};
    live[2] = 30;
    live[3] = 30;
    setLiveScene(true, false, true, live, twoColumnChase(3));

    tick();
    tick();  // the live chase reaches its first column
    const DmxUniverse& f = lastSent();
    EXPECT_EQ(f[0], 10);  // slot
    EXPECT_EQ(f[1], 20);  // DJ over slot
    EXPECT_EQ(f[2], 30);  // live scene over DJ
    EXPECT_EQ(f[3], 50);  // live chase over live scene
    EXPECT_EQ(f[4], 11);  // speed limit over slot
    // The speed limit saw only the symptoms' output, not the manual sources.
    ASSERT_EQ(stages.speedLimitInputs.size(), 2u);
    EXPECT_EQ(stages.speedLimitInputs[1][1], 10);
}

TEST_F(CycleTest, SoloLiveSceneReplacesEverythingAndSilencesTheDjButton) {
    symptoms.frame = [](DmxUniverse& work) { work.fill(10); };
    setDjButton(0, kDjScene, true);
    dj.with([](auto& buttons, int) { buttons[0].scene[0] = 20; });
    SceneData live{};
    live[5] = 30;
    setLiveScene(true, true, false, live, ChaseData{});
    tick();
    DmxUniverse expected{};
    expected[5] = 30;
    EXPECT_EQ(lastSent(), expected);
}

TEST_F(CycleTest, DjSoloClearsSymptomOutputBeforeItsScene) {
    symptoms.frame = [](DmxUniverse& work) { work.fill(10); };
    setDjButton(3, kDjScene, true);
    dj.with([](auto& buttons, int) { buttons[3].scene[7] = 99; });
    tick();
    DmxUniverse expected{};
    expected[7] = 99;
    EXPECT_EQ(lastSent(), expected);

    // A button that is off has no effect, even while it is the current one.
    dj.with([](auto& buttons, int) { buttons[3].active = 0; });
    tick();
    EXPECT_EQ(lastSent()[0], 10);
}

TEST_F(CycleTest, DjChasePlaysThroughThePlayerRestartsOnceAndReportsItsStep) {
    setDjButton(1, kDjChase, false);
    dj.with([](auto& buttons, int) { buttons[1].chase = twoColumnChase(); });
    const auto step = [&] {
        std::int32_t s = 0;
        dj.with([&](auto& buttons, int) { s = buttons[1].step; });
        return s;
    };
    std::vector<int> frames, steps;
    for (int i = 0; i < 3; ++i) {
        tick();
        frames.push_back(lastSent()[0]);
        steps.push_back(step());
    }
    // From rest the player stands before the first column, then fades 50 -> 60 in one cycle.
    EXPECT_EQ(frames, (std::vector<int>{0, 50, 60}));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 2}));
    dj.with([](auto& buttons, int) { EXPECT_EQ(buttons[1].restart, 0); });

    // A restart asked for by the window starts the chase over, once.
    dj.with([](auto& buttons, int) { buttons[1].restart = 1; });
    tick();
    EXPECT_EQ(lastSent()[0], 0);
    EXPECT_EQ(step(), 1);
    tick();
    EXPECT_EQ(lastSent()[0], 50);

    // A step request plays one cycle at level 1, which hardly moves the fade; then 255 again.
    dj.with([](auto& buttons, int) { buttons[1].level = 1; });
    tick();
    dj.with([](auto& buttons, int) { EXPECT_EQ(buttons[1].level, 255); });
    EXPECT_EQ(lastSent()[0], 60);
    tick();
    EXPECT_EQ(lastSent()[0], 60);  // the fade back to column 1 starts at 60
}

TEST_F(CycleTest, DjChaseYieldsToThePlayingLiveChaseButDjSceneDoesNot) {
    ChaseData liveChase = twoColumnChase(9);
    setLiveScene(false, false, true, SceneData{}, liveChase);

    setDjButton(0, kDjChase, false);
    dj.with([](auto& buttons, int) { buttons[0].chase = twoColumnChase(0); });
    tick();
    tick();
    EXPECT_EQ(lastSent()[9], 50);  // the live chase plays
    EXPECT_EQ(lastSent()[0], 0);   // the DJ chase does not
    dj.with([](auto& buttons, int) { EXPECT_EQ(buttons[0].restart, 1); });

    setDjButton(2, kDjScene, false);
    dj.with([](auto& buttons, int) { buttons[2].scene[1] = 33; });
    tick();
    EXPECT_EQ(lastSent()[1], 33);
}

// The window side may hold the bank for long (it copies the whole set, or a thread stalls inside):
// the cycle plays what was handed over last and never waits for it.
TEST_F(CycleTest, TheDjStageNeverWaitsForTheWindowSide) {
    setDjButton(0, kDjScene, false);
    dj.with([](auto& buttons, int) { buttons[0].scene[2] = 77; });
    std::mutex m;
    std::condition_variable changed;
    bool holding = false, ticked = false, tickedWhileHeld = false;
    std::thread window([&] {
        dj.with([&](auto& buttons, int) {
            buttons[0].scene[2] = 88;  // not handed over before the release
            std::unique_lock lock(m);
            holding = true;
            changed.notify_all();
            tickedWhileHeld =
                changed.wait_for(lock, std::chrono::seconds(5), [&] { return ticked; });
        });
    });
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return holding; });
    }
    tick();
    {
        std::lock_guard lock(m);
        ticked = true;
    }
    changed.notify_all();
    window.join();
    EXPECT_TRUE(tickedWhileHeld);
    EXPECT_EQ(lastSent()[2], 77);
    tick();
    EXPECT_EQ(lastSent()[2], 88);
}

TEST_F(CycleTest, LiveChaseStartsFromTheBeginningEachTimeItIsSwitchedOn) {
    const ChaseData chase = twoColumnChase();
    setLiveScene(false, false, true, SceneData{}, chase);
    tick();
    tick();
    tick();
    EXPECT_EQ(lastSent()[0], 60);
    setLiveScene(false, false, false, SceneData{}, chase);
    tick();
    EXPECT_EQ(lastSent()[0], 0);
    setLiveScene(false, false, true, SceneData{}, chase);
    tick();
    EXPECT_EQ(lastSent()[0], 0);  // at rest before the first column again
    tick();
    EXPECT_EQ(lastSent()[0], 50);
}

// A chase stepped by beats (its times 0) takes a level above 130 as a beat. Switched on again it
// starts where its first switch-on of the run started, whatever beat the last play ended on.
TEST_F(CycleTest, ASteppedLiveChaseStartsAtTheSameColumnAtEverySwitchOn) {
    ChaseData chase{};
    chase.makeEmpty();
    for (int k = 1; k <= 3; ++k) {
        chase.times[k] = 0.0f;
        chase.at(0, k) = static_cast<std::uint8_t>(10 * k);
    }
    std::vector<int> starts;
    for (int run = 0; run < 3; ++run) {
        setLiveScene(false, false, true, SceneData{}, chase);
        tick();
        starts.push_back(lastSent()[0]);
        tick();
        setLiveScene(false, false, false, SceneData{}, chase);
        tick();
    }
    EXPECT_EQ(starts, (std::vector<int>{20, 20, 20}));
}

TEST_F(CycleTest, SoloLiveChaseClearsTheOutputFirst) {
    symptoms.frame = [](DmxUniverse& work) { work.fill(10); };
    setLiveScene(false, true, true, SceneData{}, twoColumnChase(2));
    tick();
    tick();
    DmxUniverse expected{};
    expected[2] = 50;
    EXPECT_EQ(lastSent(), expected);
}

// Hold and blackout over a few cycles. The symptoms write channel 1 with a value that changes
// every cycle, so a held frame is told apart from a fresh one.
struct HoldBlackoutCase {
    const char* name;
    struct Step {
        bool blackout;
        bool toggleHold;  // the "Fixed DMX" / "Run DMX" button, pressed before the cycle
        int expected;     // channel 1 sent
    };
    std::vector<Step> steps;
};

// The parameter interface comes first: the fixture is large, and the sanitizer cannot follow a
// base that sits far from the start of the object.
class HoldBlackoutTest : public ::testing::WithParamInterface<HoldBlackoutCase>,
                         public CycleTest {};

TEST_P(HoldBlackoutTest, SendsTheExpectedFrames) {
    symptoms.frame = [this](DmxUniverse& work) {
        work[0] = static_cast<std::uint8_t>(state.cycleCounter * 10);
    };
    int cycle = 0;
    for (const auto& step : GetParam().steps) {
        ++cycle;
        state.blackoutState.store(step.blackout ? kBlackoutOn : kBlackoutOff);
        if (step.toggleHold)
            state.toggleHold();
        tick();
        EXPECT_EQ(lastSent()[0], step.expected) << "cycle " << cycle;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldBlackoutTest,
    ::testing::Values(
        HoldBlackoutCase{"BlackoutWithoutHoldSendsDark",
                         {{true, false, 0}, {true, false, 0}, {false, false, 30}}},
        HoldBlackoutCase{
            "RunningHoldWinsOverBlackout",
            {{false, true, 10}, {false, false, 10}, {true, false, 10}, {false, true, 40}}},
        HoldBlackoutCase{"HoldDuringBlackoutKeepsTheDarkFrame",
                         {{true, true, 0},
                          {true, false, 0},
                          {false, false, 0},
                          {false, false, 0},
                          {false, true, 50}}},
        HoldBlackoutCase{"HoldCapturesTheFrameOfItsCycle",
                         {{false, false, 10}, {false, true, 20}, {false, false, 20}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CycleTest, HeldFrameCoversEveryManualSource) {
    symptoms.frame = [](DmxUniverse& work) { work[0] = 1; };
    state.toggleHold();
    tick();  // captures channel 1 = 1
    SceneData live{};
    live.fill(200);
    setLiveScene(true, true, false, live, ChaseData{});
    setDjButton(0, kDjScene, true);
    tick();
    DmxUniverse expected{};
    expected[0] = 1;
    EXPECT_EQ(lastSent(), expected);
}

TEST_F(CycleTest, EarlyCycleAnalysesButSendsNothingAndSleepsTheRest) {
    tick();
    tick();
    ASSERT_EQ(stages.sent.size(), 2u);
    const auto slept = clock.totalSleptMs();
    stages.calls.clear();
    tickAfter(16.0);  // 4 ms early: below period - 3
    EXPECT_EQ(stages.sent.size(), 2u);
    EXPECT_EQ(clock.totalSleptMs() - slept, 4);
    EXPECT_EQ(stages.calls.front(), "prepareAudio");
    EXPECT_DOUBLE_EQ(state.cycleIntervalMs, 16.0);

    tickAfter(17.5);  // within 3 ms of the period: sends
    EXPECT_EQ(stages.sent.size(), 3u);
}

// Cycles started at given times (ms on the manual clock); whether each one's frame reaches the
// interface. `dueMs`, when given, is what the timer says each cycle was due.
struct EarlyRuleCase {
    const char* name;
    std::vector<double> startMs;
    std::vector<bool> sends;
    std::vector<double> dueMs = {};
};

void PrintTo(const EarlyRuleCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter interface comes first: the fixture is large, and the sanitizer cannot follow a
// base that sits far from the start of the object.
class EarlyRuleTest : public ::testing::WithParamInterface<EarlyRuleCase>, public CycleTest {};

TEST_P(EarlyRuleTest, OnlyACycleWellAheadOfItsDeadlineKeepsItsFrame) {
    const EarlyRuleCase& c = GetParam();
    // Each frame carries its cycle's number, so the test sees which cycles reached the wire.
    symptoms.frame = [this](DmxUniverse& work) {
        work[0] = static_cast<std::uint8_t>(state.cycleCounter);
    };
    std::vector<int> expected, intervals, expectedIntervals;
    for (std::size_t i = 0; i < c.startMs.size(); ++i) {
        clock.setNanoseconds(static_cast<std::int64_t>(c.startMs[i] * 1e6));
        if (!c.dueMs.empty())
            state.dueFromTimer = static_cast<std::int64_t>(c.dueMs[i] * 1e6);
        ProcessingTick(state, env);
        if (c.sends[i])
            expected.push_back(static_cast<int>(i) + 1);
        if (i > 0) {
            // The interval shown stays the plain time between two starts.
            intervals.push_back(static_cast<int>(std::lround(state.cycleIntervalMs * 10)));
            expectedIntervals.push_back(
                static_cast<int>(std::lround((c.startMs[i] - c.startMs[i - 1]) * 10)));
        }
    }
    std::vector<int> received;
    for (const auto& sent : stages.sent)
        received.push_back(sent.frame[0]);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(intervals, expectedIntervals);
}

INSTANTIATE_TEST_SUITE_P(
    Timings, EarlyRuleTest,
    ::testing::Values(
        EarlyRuleCase{"OnTime", {0, 20, 40, 60}, {true, true, true, true}},
        // 15 ms late, then on its own deadline 5 ms later: both frames go out.
        EarlyRuleCase{"LateThenOnTime", {0, 20, 55, 60, 80}, {true, true, true, true, true}},
        EarlyRuleCase{"SlightlyLateThenOnTime", {0, 20, 48, 60}, {true, true, true, true}},
        EarlyRuleCase{"FourMsEarly", {0, 20, 36, 40, 60}, {true, true, false, true, true}},
        EarlyRuleCase{"WithinThreeMsOfItsDeadline", {0, 20, 37.5}, {true, true, true}},
        EarlyRuleCase{"Burst", {0, 20, 40, 41, 42, 60}, {true, true, true, false, false, true}},
        // After a stall of more than a period the schedule starts afresh at the late cycle.
        EarlyRuleCase{"BurstAfterAStall", {0, 20, 100, 101, 120}, {true, true, true, false, true}},
        // The first cycle woke 5 ms after its deadline; the timer's deadlines keep the on-time
        // cycles after it from looking early.
        EarlyRuleCase{
            "TimerDeadlines", {5, 20, 40, 41}, {true, true, true, false}, {0, 20, 40, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CycleTest, OverlappingCycleSendsNothingAndClearsTheMark) {
    tick();
    state.inCycle.store(true);  // the previous cycle has not ended yet
    tick();
    EXPECT_EQ(stages.sent.size(), 1u);
    EXPECT_FALSE(state.inCycle.load());
    tick();
    EXPECT_EQ(stages.sent.size(), 2u);
}

TEST_F(CycleTest, PausedCycleOnlySetsTheAliveFlag) {
    state.paused.store(true);
    tick();
    EXPECT_TRUE(state.aliveFlag.load());
    EXPECT_TRUE(stages.calls.empty());
    EXPECT_EQ(state.cycleCounter, 0);
    EXPECT_EQ(clock.totalSleptMs(), 0);
}

struct UsbOffCase {
    int mode;
    int expectedSleepMs;
};
// ctest names each case after its printed parameter, which by default is the struct's bytes.
void PrintTo(const UsbOffCase& c, std::ostream* out) {
    *out << "mode" << c.mode;
}

// The parameter interface comes first: the fixture is large, and the sanitizer cannot follow a
// base that sits far from the start of the object.
class UsbOffTest : public ::testing::WithParamInterface<UsbOffCase>, public CycleTest {};

TEST_P(UsbOffTest, SleepsPeriodMinusTen) {
    state.outputMode.store(static_cast<OutputMode>(GetParam().mode));
    state.periodMs.store(PeriodForOutputMode(GetParam().mode));
    stages.usbEnabled = 0;
    tick();
    tick();
    EXPECT_TRUE(stages.sent.empty());
    EXPECT_EQ(clock.totalSleptMs(), 2 * GetParam().expectedSleepMs);
}

INSTANTIATE_TEST_SUITE_P(Modes, UsbOffTest,
                         ::testing::Values(UsbOffCase{1, 20}, UsbOffCase{2, 10}, UsbOffCase{3, 20},
                                           UsbOffCase{4, 20}));

TEST_F(CycleTest, SendsWithTheSenderOfTheOutputMode) {
    state.outputMode.store(kOutputMode18);
    state.periodMs.store(30);
    tick();
    ASSERT_EQ(stages.sent.size(), 1u);
    EXPECT_EQ(stages.sent[0].outputMode, 4);
}

// The log file is written by the receiving side: the cycle posts the status once and clears it.
TEST_F(CycleTest, InterfaceErrorIsPostedOnceAndCleared) {
    testing::UsbStatusRecorder handler;
    QueuedMessageBus bus(handler);
    env.bus = &bus;

    stages.error = -555;
    tick();
    tick();
    EXPECT_EQ(stages.error, 0);
    bus.processPending();
    EXPECT_EQ(handler.statuses, std::vector<std::int32_t>{-555});
}

TEST_F(CycleTest, MeasuresAnalysisAndOutputTimes) {
    stages.prepareAudioMs = 2.5;
    stages.sendMs = 6.0;
    tick();
    EXPECT_DOUBLE_EQ(state.analysisMs, 2.5);
    EXPECT_DOUBLE_EQ(state.outputMs, 6.0);
    EXPECT_DOUBLE_EQ(state.cycleIntervalMs, 20.0);
    tickAfter(21.0);
    EXPECT_DOUBLE_EQ(state.cycleIntervalMs, 21.0);
}

TEST_F(CycleTest, SlotDisplayTruncatesAndAveragesFollowTheAnalysisCount) {
    symptoms.setLevels({254.9f, 100.0f});
    tick();
    EXPECT_EQ(state.slotDisplay[0], 254);
    EXPECT_EQ(state.slotDisplay[1], 100);
    EXPECT_EQ(state.slotDisplay[2], 0);
    EXPECT_FLOAT_EQ(state.slotAverage[2], 100.0f);  // the first cycle takes the output
    symptoms.setLevels({0.0f, 200.0f});
    tick();
    EXPECT_FLOAT_EQ(state.slotAverage[2], 150.0f);
    symptoms.setLevels({0.0f, 0.0f});
    tick();
    EXPECT_FLOAT_EQ(state.slotAverage[2], 100.0f);

    state.analysis.cycleCount = 0;  // "Reset": the next cycle starts afresh
    symptoms.setLevels({0.0f, 40.0f});
    tick();
    EXPECT_FLOAT_EQ(state.slotAverage[2], 40.0f);
}

TEST_F(CycleTest, AveragesStayFiniteWithoutAnyAnalysis) {
    struct NoCount : RecordingStages {
        void computeBandLevels(EngineState&) override {}
    } noCount;
    symptoms.setLevels({80.0f});
    env.stages = &noCount;
    tick();
    EXPECT_FLOAT_EQ(state.slotAverage[1], 80.0f);
}

TEST_F(CycleTest, LatencyTestMeasuresFromToneToLoudInput) {
    state.latencyTestOn.store(true);
    tick();
    ASSERT_EQ(stages.sounds.size(), 1u);
    EXPECT_EQ(stages.sounds[0], "sin2kHz.wav");
    const auto slept = clock.totalSleptMs();
    stages.volume = 60.0f;
    tickAfter(120.0);  // the tone was started 120 ms (minus analysis) ago
    EXPECT_DOUBLE_EQ(state.latencyAvgMs, 120.0);
    EXPECT_DOUBLE_EQ(state.latencyMinMs, 120.0);
    EXPECT_DOUBLE_EQ(state.latencyMaxMs, 120.0);
    EXPECT_FALSE(state.toneStarted);
    EXPECT_EQ(clock.totalSleptMs() - slept, 240);
    stages.volume = 0.0f;
    tick();  // a new tone, heard 20 ms later
    stages.volume = 60.0f;
    tick();
    EXPECT_DOUBLE_EQ(state.latencyAvgMs, (20.0 + 20.0 * 120.0) / 21.0);
    EXPECT_DOUBLE_EQ(state.latencyMinMs, 20.0);
    EXPECT_DOUBLE_EQ(state.latencyMaxMs, 120.0);

    state.latencyTestOn.store(false);
    tick();
    EXPECT_FALSE(state.toneStarted);
}

// The window side: the cycle-done message, the published results and the scene window's inputs.
class CycleDoneHandler final : public MessageHandler {
public:
    explicit CycleDoneHandler(EngineState& s) : state(s) {}
    int handleMessage(const Message& m) override {
        if (m.kind() == MessageKind::CycleDone)
            reports.push_back(CycleDisplayUpdate(state, &window));
        return 0;
    }
    EngineState& state;
    SceneWindowInputs window;
    std::vector<CycleReport> reports;
};

TEST_F(CycleTest, CycleDoneCarriesTheSentFrameAndHandsTheSceneWindowBack) {
    CycleDoneHandler handler(state);
    QueuedMessageBus bus(handler);
    env.bus = &bus;
    SceneData live{};
    live[0] = 123;
    handler.window = {true, true, true, false, false, &live, nullptr};
    symptoms.setLevels({7.0f});

    tick();
    EXPECT_EQ(bus.processPending(), 1u);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0].slotDisplay[0], 7);
    EXPECT_EQ(handler.reports[0].sentFrame[0], 0);  // the live scene is for the next cycles

    tick();
    EXPECT_EQ(lastSent()[0], 123);
    bus.processPending();
    EXPECT_EQ(handler.reports.back().sentFrame[0], 123);

    handler.window.visible = false;  // hiding the window ends its live output
    bus.processPending();
    tick();
    bus.processPending();
    tick();
    EXPECT_EQ(lastSent()[0], 0);
    EXPECT_EQ(handler.reports.back().cycleNumber, 3u);
}

class StopCounter final : public SoundPlayer {
public:
    bool play(const std::string&) override { return true; }
    bool prepare(const std::string&) override { return true; }
    void playPrepared() override {}
    void stopAll() override { ++stops; }
    int stops = 0;
};

TEST_F(CycleTest, AudioWindowDrivesGainAndEndsABrokenOffLatencyTest) {
    AudioGainSettings gain;
    StopCounter sound;
    AudioWindowInputs audio{true, true, true, 70, false, 9, false};
    DisplayInputs inputs{nullptr, &audio, &gain, &sound};
    CycleDisplayUpdate(state, inputs);
    EXPECT_TRUE(state.latencyTestOn.load());
    EXPECT_EQ(gain.inputMultiply.load(), 70);
    EXPECT_EQ(gain.maxGain.load(), -1);  // automatic gain off
    EXPECT_FALSE(gain.autoEqualizer.load());

    stages.volume = 0.0f;
    tick();
    stages.volume = 60.0f;
    tickAfter(30.0);
    EXPECT_DOUBLE_EQ(state.latencyMaxMs, 30.0);

    audio.visible = false;  // hiding the window breaks the test off
    audio.autoVolume = true;
    CycleDisplayUpdate(state, inputs);
    EXPECT_FALSE(state.latencyTestOn.load());
    EXPECT_EQ(sound.stops, 1);
    EXPECT_EQ(gain.maxGain.load(), 9);
    tick();
    EXPECT_DOUBLE_EQ(state.latencyMaxMs, 0.0);
    EXPECT_DOUBLE_EQ(state.latencyMinMs, 1000.0);
    EXPECT_DOUBLE_EQ(state.latencyAvgMs, 0.0);

    audio.testRunning = false;  // a stopped test while none runs changes nothing
    CycleDisplayUpdate(state, inputs);
    EXPECT_EQ(sound.stops, 1);
}

TEST_F(CycleTest, TimingTextsAsTheWindowsShowThem) {
    stages.prepareAudioMs = 0.25;
    stages.sendMs = 6.5;
    tick();
    tickAfter(21.25);
    const CycleReport report = CycleDisplayUpdate(state, nullptr);
    const CycleTexts t = FormatCycleTexts(state, report, 127.6);
    EXPECT_EQ(t.analysis, "Real-time analysis:      250.00 us");
    EXPECT_EQ(t.output, "DMX512 output time:  6.50 ms");
    EXPECT_EQ(t.total, "Total time per cycle:   21.25 ms (21.2,21.2)");
    EXPECT_EQ(t.bpm, "BPM: 128");
    EXPECT_EQ(t.latency, "Latency: Min = 1000.00 ms, Max = 0.00 ms, Average = 0.00 ms");
    EXPECT_EQ(FormatCycleTexts(state, report, 0).bpm, "BPM: non");
}

TEST_F(CycleTest, DisplayKeepsTheTimingExtremes) {
    tick();
    tickAfter(25.0);
    CycleDisplayUpdate(state, nullptr);
    tickAfter(18.0);
    CycleDisplayUpdate(state, nullptr);
    EXPECT_DOUBLE_EQ(state.cycleIntervalMin, 18.0);
    EXPECT_DOUBLE_EQ(state.cycleIntervalMax, 25.0);
    state.resetTimingExtremes();
    tickAfter(21.0);
    CycleDisplayUpdate(state, nullptr);
    EXPECT_DOUBLE_EQ(state.cycleIntervalMin, 21.0);
    EXPECT_DOUBLE_EQ(state.cycleIntervalMax, 21.0);
}

}  // namespace
}  // namespace tarvolin
