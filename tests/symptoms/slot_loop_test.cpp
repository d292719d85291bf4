#include "symptoms/slot_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/manual_clock.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin {
namespace {

// A kind for the tests whose level is whatever the test put into W8.
constexpr SymptomType kScripted = kBeatDetectionI;
int scriptedCalls = 0;
float gateSeen[kSymptomEntries];

float scripted(SymptomSlot& slot, EvaluationContext& context) {
    ++scriptedCalls;
    gateSeen[context.slotNumber] = context.gateFactor;
    slot.output() = slot.params[kW8];
    return slot.params[kW8];
}

// Writes nothing and leaves a mark in its output, as Scene Multipler does.
float marksOutput(SymptomSlot& slot, EvaluationContext&) {
    ++scriptedCalls;
    slot.output() = 77.0f;
    return 77.0f;
}

// The slot loop works on the cycle's own table, which these tests hold directly.
struct CycleTable {
    SymptomTableData data;
    SymptomTableData* lock() { return &data; }
};

class SlotLoopTest : public ::testing::Test {
protected:
    SlotLoopTest() : table(std::make_unique<CycleTable>()) {
        scriptedCalls = 0;
        evaluators[kScripted] = scripted;
        evaluators[kSubmaster] = marksOutput;  // must never run: the loop reads the slider
        evaluators[kSceneMultiplier] = marksOutput;
        evaluators[kTimeReloader] = scripted;
        context.workUniverse = &work;
        context.periodMs = 20;
        environment.context = &context;
        environment.evaluators = &evaluators;
        environment.rows = &rows;
        environment.cycleCounter = &cycleCounter;
    }

    struct Slot {
        std::string name;
        float level = 255;
        SymptomType kind = kScripted;
    };
    // Slot i puts its output on channel i at full scene value.
    void build(const std::vector<Slot>& slots) {
        auto t = table->lock();
        ClearSymptomTable(*t);
        for (const Slot& s : slots) {
            const int row = t->count();
            ASSERT_TRUE(AddSymptom(*t, row, s.kind));
            SymptomSlot& e = t->row(row);
            e.targetName = s.name;
            e.params[kW8] = s.level;
            e.scene[static_cast<std::size_t>(row)] = 255;
        }
    }
    SlotLoopResult run() {
        work.fill(0);
        return RunSlotLoop(table->data, environment);
    }
    std::vector<int> channels(int n) const { return {work.begin(), work.begin() + n}; }
    std::vector<int> outputs() {
        auto t = table->lock();
        std::vector<int> out;
        for (int i = 1; i <= t->count(); ++i)
            out.push_back(static_cast<int>(t->entry(i).output()));
        return out;
    }

    std::unique_ptr<CycleTable> table;
    EvaluatorTable evaluators{};
    DmxUniverse work{};
    EvaluationContext context;
    SymptomRowStates rows;
    std::int32_t cycleCounter = 0;
    SlotLoopEnvironment environment;
};

TEST_F(SlotLoopTest, GateSourcesScaleTheSlotsThatFollowThem) {
    struct Case {
        const char* what;
        std::vector<Slot> slots;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"a gate in position 4 scales the next two slots by its level",
         {{"a.sc"}, {"b.sc"}, {"c.sc"}, {"#2", 102}, {"e.sc"}, {"f.sc"}, {"g.sc"}},
         {255, 255, 255, 102, 102, 102, 255}},
        {"a gate as the last slot has no effect", {{"a.sc"}, {"b.sc"}, {"#3", 51}}, {255, 255, 51}},
        {"an inverse gate inside a chain multiplies the factors",
         {{"#3", 51}, {"##2"}, {"c.sc"}, {"d.sc"}, {"e.sc"}},
         {51, 51, 40, 40, 255}},
        {"a gate inside a chain replaces the factor",
         {{"#3", 51}, {"#2"}, {"c.sc"}, {"d.sc"}, {"e.sc"}},
         {51, 51, 51, 51, 255}},
        {"an inverse gate alone scales by 255 minus its level",
         {{"##1", 51}, {"b.sc"}, {"c.sc"}},
         {51, 204, 255}},
        {"a gate without a number scales one slot", {{"#", 0}, {"b.sc"}, {"c.sc"}}, {0, 0, 255}},
        {"the count is read with base detection",
         {{"#0x2", 51}, {"b"}, {"c"}, {"d"}},
         {51, 51, 51, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.slots);
        run();
        EXPECT_EQ(channels(static_cast<int>(c.expected.size())), c.expected);
        EXPECT_EQ(outputs(), c.expected);
    }
}

TEST(GateCount, IsTheNumberLeftAfterRemovingEveryHash) {
    const std::pair<const char*, int> cases[] = {
        {"#3", 3},    {"##2", 2},
        {"#", 1},     {"#0x10", 16},
        {"#010", 8},  {"#-5", 1},
        {"#2abc", 2}, {"#abc", 1},
        {"#1#2", 12}, {"#99999999999999999999", 2147483647}};
    for (const auto& [name, count] : cases)
        EXPECT_EQ(GateCountFromName(name), count) << name;
}

TEST_F(SlotLoopTest, LaterSlotsOverwriteEarlierOnes) {
    build({{"a.sc", 255}, {"b.sc", 255}});
    {
        auto t = table->lock();
        t->entry(1).scene[9] = 100;
        t->entry(2).scene[9] = 200;
    }
    run();
    EXPECT_EQ(work[9], 200);
    {
        auto t = table->lock();
        ASSERT_TRUE(MoveSymptomUp(*t, 1));
    }
    run();
    EXPECT_EQ(work[9], 100);
}

TEST_F(SlotLoopTest, MutedRowsAreSkippedAndForcedRowsWriteAtFullLevel) {
    build({{"#1", 0}, {"b.sc", 0}, {"c.sc", 200}, {"d.sc", 40}});
    {
        auto t = table->lock();
        t->entry(3).scene[3] = 100;  // slot 3 also drives slot 4's channel
        t->entry(3).output() = 99.0f;
    }
    rows.set(1, RowState::ForcedOn);  // slot 2: gated to 0 by slot 1, yet forced to 255
    rows.set(2, RowState::Muted);

    // Without row controls the states do nothing.
    run();
    EXPECT_EQ(channels(4), (std::vector<int>{0, 0, 200, 40}));
    EXPECT_EQ(scriptedCalls, 4);

    rows.setRowControls(true);
    cycleCounter = 5;
    run();
    EXPECT_EQ(channels(4), (std::vector<int>{0, 255, 0, 40}));
    EXPECT_EQ(outputs(), (std::vector<int>{0, 255, 0, 40}));
    EXPECT_EQ(scriptedCalls, 4 + 3);  // the muted slot is not evaluated
    {
        auto t = table->lock();
        EXPECT_EQ(t->entry(2).playState.playTrigger, 1);
    }
    EXPECT_EQ(cycleCounter, 5);

    cycleCounter = 20;  // a forced row restarts the cycle counter instead of the latch
    {
        auto t = table->lock();
        t->entry(2).playState.playTrigger = 0;
    }
    run();
    EXPECT_EQ(cycleCounter, 0);
    auto t = table->lock();
    EXPECT_EQ(t->entry(2).playState.playTrigger, 0);
}

TEST_F(SlotLoopTest, SubmasterTakesItsSliderAndSceneMultiplierWritesItself) {
    build({{"#1", 127.5f}, {"sub.sc", 0, kSubmaster}, {"mul.sc", 0, kSceneMultiplier}});
    {
        auto t = table->lock();
        t->entry(2).params[kSetting1] = 200.9f;
    }
    run();
    EXPECT_EQ(work[1], 99);  // 200 scaled by the gate's stored output 127: 200 x 127/255
    EXPECT_EQ(work[2], 0);   // no output stage after Scene Multipler
    EXPECT_EQ(outputs()[2], 77);
    EXPECT_EQ(scriptedCalls, 1 + 1);  // slot 1 and the multiplier; not the Submaster
}

TEST_F(SlotLoopTest, TimeReloaderRunsOnlyWithAnOpenGateAndEndsTheLoopAt128) {
    build({{"#1", 100}, {"reload", 128, kTimeReloader}, {"after.sc", 255}});
    run();  // gate factor 100/255 < 0.5: not evaluated, level 0
    EXPECT_EQ(outputs(), (std::vector<int>{100, 0, 255}));
    EXPECT_EQ(scriptedCalls, 2);

    {
        auto t = table->lock();
        t->entry(1).params[kW8] = 255;
        t->entry(3).output() = 5.0f;
    }
    const SlotLoopResult result = run();
    EXPECT_TRUE(result.endedByReload);
    EXPECT_EQ(result.slotsVisited, 2);
    EXPECT_EQ(channels(3), (std::vector<int>{255, 128, 0}));
    EXPECT_EQ(outputs(), (std::vector<int>{255, 128, 5}));  // slot 3 was not reached
}

// Takes every request for the next project over at once, as the program's host does when it
// posts the request to the window side.
class RecordingReloadHost final : public TimeReloaderHost {
public:
    LocalTime projectLoadTime() override { return {}; }
    ReloadAnswer askReload(const SymptomSlot&, int) override { return ReloadAnswer::Yes; }
    void reportMissingProject(int) override { ++missing; }
    ProjectRequest requestProject(const SymptomSlot& slot, int slotNumber, bool asked) override {
        requests.push_back({slot.targetName, slotNumber, asked});
        return ProjectRequest::Handed;
    }

    struct Request {
        std::string path;
        int slotNumber;
        bool asked;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    int missing = 0;
};

TEST_F(SlotLoopTest, DueReloaderHandsTheSwitchOverOnceAndEndsTheLoop) {
    ManualClock clock(LocalTime{2026, 12, 18, 5, 12, 0, 0, 0});
    AnalysisState analysis;
    analysis.cycleCount = 50;
    RecordingReloadHost host;
    context.clock = &clock;
    context.analysis = &analysis;
    context.reloader = &host;
    environment.evaluators = nullptr;  // the program's own evaluators
    build(
        {{"a.sc", 0, kSubmaster}, {"/shows/late.tvl", 0, kTimeReloader}, {"c.sc", 0, kSubmaster}});
    {
        auto t = table->lock();
        t->entry(1).params[kSetting1] = 30;
        t->entry(2).params[kSetting1] = 12 * 3600;  // noon: already past
        t->entry(3).params[kSetting1] = 40;
    }
    const SlotLoopResult result = run();
    EXPECT_EQ(host.requests,
              (std::vector<RecordingReloadHost::Request>{{"/shows/late.tvl", 2, false}}));
    EXPECT_TRUE(result.endedByReload);
    // The project is going away: nothing after the reloader ran.
    EXPECT_EQ(work[0], 30);
    EXPECT_EQ(work[1], 128);
    EXPECT_EQ(work[2], 0);

    // Until the new project arrives the reloader asks no more.
    run();
    EXPECT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(work[2], 40);
    EXPECT_EQ(host.missing, 0);
}

TEST(SlotResults, DisplayTruncatesAndAveragesRunSinceTheLastReset) {
    auto table = std::make_unique<SymptomTableData>();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(AddSymptom(*table, i, kAuto));
    table->entry(1).output() = 100.9f;
    table->entry(2).output() = 300.0f;
    std::array<std::uint8_t, kMaxSymptoms> display{};
    UpdateSlotDisplay(*table, display);
    EXPECT_EQ(display[0], 100);
    EXPECT_EQ(display[1], 255);
    EXPECT_EQ(display[2], 0);

    std::array<float, kSymptomEntries> averages{};
    averages.fill(42.0f);
    table->entry(1).output() = 10.0f;
    UpdateSlotAverages(*table, averages, 1);  // first cycle: the output itself
    EXPECT_EQ(averages[1], 10.0f);
    table->entry(1).output() = 40.0f;
    UpdateSlotAverages(*table, averages, 2);
    EXPECT_EQ(averages[1], 25.0f);
    table->entry(1).output() = 70.0f;
    UpdateSlotAverages(*table, averages, 3);
    EXPECT_EQ(averages[1], 40.0f);
    UpdateSlotAverages(*table, averages, 0);  // right after "Reset", before analysis counted
    EXPECT_EQ(averages[1], 70.0f);
    EXPECT_EQ(averages[3], 42.0f);  // beyond N nothing changes
}

}  // namespace
}  // namespace tarvolin
