// The cycle with a real symptom table: list order, gate sources, the Time Reloader's early end
// and the player entry that plays the DJ buttons' chases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dj_button_bank.h"
#include "engine/processing_tick.h"
#include "engine/support/recording_stages.h"
#include "platform/manual_clock.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

using testing::RecordingStages;

constexpr SymptomType kLevelKind = 0;  // scripted by the test's evaluator table

// The test's evaluator for kLevelKind returns the slot's setting2 as its level.
float scriptedLevel(SymptomSlot& slot, EvaluationContext&) {
    slot.output() = slot.setting2();
    return slot.setting2();
}
// A Time Reloader that has just opened the next project.
float reloaded(SymptomSlot& slot, EvaluationContext&) {
    slot.output() = 128.0f;
    return 128.0f;
}

class CycleSymptomsTest : public ::testing::Test {
protected:
    CycleSymptomsTest() {
        evaluators.fill(nullptr);
        evaluators[kLevelKind] = scriptedLevel;
        evaluators[kTimeReloader] = reloaded;
        env.clock = &clock;
        env.stages = &stages;
        env.djButtons = &dj;
        env.symptoms.table = &table;
        env.symptoms.evaluators = &evaluators;
        env.symptoms.shared = &shared;
    }

    // Appends a slot of `kind` with `level` that drives channel `channel` (1-based) at 255.
    void addSlot(SymptomType kind, float level, int channel, std::string name = "x.sc") {
        auto t = table.lock();
        const int n = t->count() + 1;
        SymptomSlot& slot = t->entry(n);
        slot = SymptomSlot{};
        slot.kind = kind;
        slot.params[kSetting1] = level;  // Submaster
        slot.params[kSetting2] = level;  // the scripted kind
        slot.scene[channel - 1] = 255;
        slot.targetName = std::move(name);
        t->setCount(n);
    }

    void tick() {
        clock.advanceMs(20);
        ProcessingTick(state, env);
    }
    const DmxUniverse& sent() const { return stages.sent.back().frame; }

    ManualClock clock;
    RecordingStages stages;
    EngineState state;
    DjButtonBank dj;
    SymptomTable table;
    SharedDetectorState shared;
    EvaluatorTable evaluators{};
    CycleEnvironment env;
};

TEST_F(CycleSymptomsTest, LaterSlotWinsASharedChannelAndDisplayFollowsOutputs) {
    addSlot(kSubmaster, 200, 1);
    addSlot(kLevelKind, 100, 1);
    addSlot(kLevelKind, 0, 1);  // level 0 writes nothing
    tick();
    EXPECT_EQ(sent()[0], 100);
    EXPECT_EQ(state.slotDisplay[0], 200);
    EXPECT_EQ(state.slotDisplay[1], 100);
    EXPECT_FLOAT_EQ(state.slotAverage[1], 200.0f);
}

// Each slot drives its own channel at full scene value, so the channel shows the slot's level
// after the gate: level * factor.
struct GateCase {
    const char* name;
    std::vector<std::string> names;
    std::vector<float> levels;
    std::vector<int> expected;  // channel of each slot
};

// The parameter interface comes first: the fixture is large, and the sanitizer cannot follow a
// base that sits far from the start of the object.
class GateTest : public ::testing::WithParamInterface<GateCase>, public CycleSymptomsTest {};

TEST_P(GateTest, ScalesTheFollowingSlots) {
    const GateCase& c = GetParam();
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        addSlot(kLevelKind, c.levels[i], static_cast<int>(i) + 1, c.names[i]);
    }
    tick();
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(static_cast<int>(sent()[i]), c.expected[i]) << "slot " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GateTest,
    ::testing::Values(
        // "#2" in position 4 scales slots 5 and 6 by 102/255; slot 7 is unscaled again.
        GateCase{"HashTwoScalesTwoSlots",
                 {"a", "b", "c", "#2", "e", "f", "g"},
                 {200, 200, 200, 102, 200, 200, 200},
                 {200, 200, 200, 102, 80, 80, 200}},
        // A gate source as the last slot has no effect.
        GateCase{"LastSlotGateDoesNothing", {"a", "#3"}, {200, 51}, {200, 51}},
        // "##" inside a running "#" chain multiplies: (255-51)/255 * 51/255 = 0.16.
        GateCase{"DoubleHashInsideChainMultiplies",
                 {"#3", "##1", "c", "d"},
                 {51, 51, 250, 250},
                 {51, 10, 48, 250}},
        // "#" inside a chain replaces the factor: slot 3 is scaled by slot 2's output only
        // (102 * 51/255 = 20), not by the factor in force as well.
        GateCase{"HashInsideChainReplaces",
                 {"#3", "#1", "c", "d"},
                 {51, 102, 250, 250},
                 {51, 20, 19, 250}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CycleSymptomsTest, TimeReloaderEndsTheLoopButManualStagesStillRun) {
    addSlot(kLevelKind, 200, 1);
    addSlot(kTimeReloader, 0, 2, "next.tvl");
    addSlot(kLevelKind, 200, 3);
    dj.with([](auto& buttons, int& current) {
        buttons[0].active = 1;
        buttons[0].content = kDjScene;
        buttons[0].scene[3] = 77;
        current = 0;
    });
    tick();
    EXPECT_EQ(sent()[0], 200);
    EXPECT_EQ(sent()[2], 0);  // not evaluated in this cycle
    EXPECT_EQ(sent()[3], 77);

    state.blackoutState.store(kBlackoutOn);
    tick();
    EXPECT_EQ(sent(), DmxUniverse{});
}

TEST_F(CycleSymptomsTest, DjChasePlaysThroughThePlayerEntryAndRestartsIt) {
    // The player is the cycle's own; this test is the cycle's thread.
    table.cycleData().player().playState.playStep = 5;
    dj.with([](auto& buttons, int& current) {
        DjButton& b = buttons[2];
        b.active = 1;
        b.content = kDjChase;
        b.restart = 1;
        b.chase.makeEmpty();
        b.chase.times[1] = 1.0f;
        b.chase.times[2] = 1.0f;
        b.chase.at(0, 0) = 90;  // a timed chase starts from its start column
        b.chase.at(0, 1) = 90;
        current = 2;
    });
    tick();
    int playerStep = 0;
    {
        const SymptomSlot& player = table.cycleData().player();
        EXPECT_EQ(player.modeFlags(), kChaseMode | kInvertedOutput);
        playerStep = player.playState.playStep;
    }
    EXPECT_EQ(playerStep, 1);  // restarted, not going on from step 5
    EXPECT_EQ(sent()[0], 90);
    dj.with([&](auto& buttons, int) {
        EXPECT_EQ(buttons[2].step, playerStep);
        EXPECT_EQ(buttons[2].restart, 0);
        EXPECT_EQ(buttons[2].level, 255);
    });
}

TEST_F(CycleSymptomsTest, ReceivedDmxFrameReachesTheSymptomsFromTheNextCycle) {
    env.symptoms.evaluators = nullptr;  // the program's own External DMX IN evaluator
    addSlot(kExternalDmxIn, 0, 7);
    {
        auto t = table.lock();
        t->entry(1).params[kSetting1] = 3;   // reads channel 4
        t->entry(1).params[kSetting2] = 50;  // at its own value
    }
    tick();
    EXPECT_EQ(sent()[6], 0);
    DmxUniverse frame{};
    frame[3] = 120;
    state.dmxInputFrames.publish(frame, 24);  // as the DMX input thread leaves it
    tick();
    EXPECT_EQ(sent()[6], 120);
}

}  // namespace
}  // namespace tarvolin
