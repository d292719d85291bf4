/*
 * Checks the symptom list from both sides: the edits the window makes on plain table data, and
 * what the cycle keeps of its running state when it takes an edited table. Edits address rows from
 * 0 while entries count from 1, so row 0 is entry 1. The edit tests work directly on one
 * heap-allocated table and read the order back through target names. The hand-over tests go
 * through a lock for the window's edits, then takeEdits, then cycleData, and nothing arrives at
 * the cycle before takeEdits.
 */
#include "symptoms/symptom_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

// The table is large (56 records with a chase each): keep it off the stack.
class SymptomTableTest : public ::testing::Test {
protected:
    // The start-up clearing gives each test an empty list, a counter at 0 and players at step 1.
    SymptomTableTest() : table_(std::make_unique<SymptomTableData>()), t(*table_) {
        ClearTableAtStartUp(t);
    }

    // Appends symptoms named by their target so that their order can be read back.
    void addNamed(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // Row t.count() is the highest row an add accepts, so this appends. The kind brings
            // the settings 102 and 5, which later tests rely on.
            ASSERT_TRUE(AddSymptom(t, t.count(), kBeatDetectionI));
            t.row(t.count() - 1).targetName = name;
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Stops at the count, so stale entries above the last row don't show up in the list.
        for (int r = 0; r < t.count(); ++r)
            out.push_back(t.row(r).targetName);
        return out;
    }

    // Must stay declared before t: members are initialised in this order, and t binds to the
    // object that table_ owns.
    std::unique_ptr<SymptomTableData> table_;
    SymptomTableData& t;
};

TEST(SymptomCatalogue, KindsKeepTheirCodesNamesLabelsAndDefaults) {
    struct Case {
        SymptomType kind;
        const char* name;
        const char* slider1;
        const char* slider2;
        int timeFactor;
        float s1, s2;
    };
    const Case cases[] = {
        {kBeatDetectionI, "Beat Detection I", "Threshold", "Backwardness Cutoff", 1, 102, 5},
        {kMaxPowerDetect, "Max Power Detect", "Threshold", "Backwardness Cutoff", 1, 125, 30},
        {kStroboEnabler, "Strobo Enabler", "Threshold", "Backwardness Cutoff", 10, 107, 30},
        {kMoveVolumeSpeed, "Move Volume Speed", "Threshold", "Speed", 1, 26, 20},
        {kPlaySceneChase, "Play Scene, Chase", "Threshold", "Backwardness Cutoff", 1, 0, 0},
        {kStrobo, "Strobo", "Pulse Ratio", "Speed", 1, 102, 5},
        {kStroboEnablerStyler, "Strobo Enabler Styler", "Threshold", "Backwardness Cutoff", 20, 102,
         5},
        {kTimeReloader, "Time Reloader", "-", "-", 1, 10000000, 0},
        {kNoInputSignal, "No Input Signal", "Threshold", "Time to Active", 10, 102, 5},
        {kExternalDmxIn, "External DMX IN", "DMX Channel", "Output Limit", 1, 0, 50},
        {kSceneMultiplier, "Scene Multipler", "Threshold", "Output Multiple", 1, 0, 25},
        {kToneDetector, "Tone Detector", "Tone", "Output Force", 1, 10, 28},
        {kMuffled, "Muffled", "Threshold", "Time to Active", 20, 102, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SymptomKindInfo* info = symptomKindInfo(c.kind);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, c.name);
        EXPECT_STREQ(info->slider1Label, c.slider1);
        EXPECT_STREQ(info->slider2Label, c.slider2);
        EXPECT_EQ(info->timeFactor, c.timeFactor);
        EXPECT_EQ(info->defaultSetting1, c.s1);
        EXPECT_EQ(info->defaultSetting2, c.s2);
    }
    // A set drops duplicates, so a size of 54 shows that no two kinds share a name. The valid
    // codes are 0 to 53, hence 54 is the first one without an entry.
    std::set<std::string> unique;
    for (const SymptomKindInfo& info : kSymptomCatalogue)
        unique.insert(info.name);
    EXPECT_EQ(unique.size(), 54u);
    EXPECT_EQ(symptomKindInfo(kNoSymptom), nullptr);
    EXPECT_EQ(symptomKindInfo(54), nullptr);
}

TEST_F(SymptomTableTest, NewSlotsTakeTheirKindsDefaults) {
    struct Case {
        SymptomType kind;
        float s1, s2;
    };
    const Case cases[] = {{kBeatDetectionI, 102, 5},  {kTimeReloader, 10000000, 0},
                          {kMuffled, 102, 7},         {kBpmIII, 51, 5},
                          {kMaxPowerDetect, 125, 30}, {kPlaySceneChase, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Leave traces of an earlier symptom in entry 1 that the reset must remove.
        SymptomSlot& old = t.entry(1);
        old.params.fill(7.0f);
        old.scene[10] = 99;
        old.targetName = "old.sc";
        old.chase.at(3, 4) = 42;
        old.chase.times.fill(2.5f);
        ASSERT_TRUE(AddSymptom(t, 0, c.kind));
        const SymptomSlot& s = t.entry(1);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.setting1(), c.s1);
        EXPECT_EQ(s.setting2(), c.s2);
        EXPECT_EQ(s.params[kModeFlags], 0.0f);
        EXPECT_EQ(s.params[kW4], 0.0f);
        EXPECT_EQ(s.params[kOutput], 0.0f);
        EXPECT_TRUE(s.targetName.empty());
        EXPECT_EQ(s.scene, SceneData{});
        // A Time Reloader gets a chase of zeros with all times at 0, which differs from an emptied
        // chase, whose times are -1.
        if (c.kind == kTimeReloader) {
            ChaseData cleared;
            cleared.values.fill(0);
            cleared.times.fill(0.0f);
            EXPECT_EQ(s.chase, cleared);
        }
        // Brings the count back to 0, so that the next kind is again added at row 0 and lands in
        // the entry dirtied above.
        ASSERT_TRUE(RemoveSymptom(t, 0));
    }
}

TEST_F(SymptomTableTest, ResetKeepsKindChaseAndPlayState) {
    addNamed({"a.sc"});
    SymptomSlot& s = t.row(0);
    s.chase.at(0, 1) = 200;
    s.chase.times[1] = 3.0f;
    s.playState.playStep = 4;
    s.params[kW6] = 9.0f;
    // The defaults come from the kind passed in, not from the slot's own. Setting 2 tells them
    // apart: 7 for kMuffled, 5 for Beat Detection I. Setting 1 is 102 for both and would prove
    // nothing.
    ResetSymptomDefaults(s, kMuffled);
    EXPECT_EQ(s.kind, kBeatDetectionI);
    EXPECT_EQ(s.setting2(), 7.0f);
    EXPECT_EQ(s.params[kW6], 0.0f);
    EXPECT_EQ(s.chase.at(0, 1), 200);
    EXPECT_EQ(s.chase.times[1], 3.0f);
    EXPECT_EQ(s.playState.playStep, 4);

    // "Reset" does the same to every symptom with its own kind, and to nothing else.
    addNamed({"b.sc"});
    t.row(1).kind = kMaxPowerDetect;
    t.row(1).params[kSetting1] = 1.0f;
    // With two symptoms in the list, entry 3 is the first one past the end; the full reset must
    // stop before it.
    t.entry(3).params[kSetting1] = 1.0f;  // beyond N
    ResetAllSymptomDefaults(t);
    EXPECT_EQ(t.row(0).setting1(), 102.0f);
    EXPECT_EQ(t.row(1).setting1(), 125.0f);
    EXPECT_TRUE(t.row(1).targetName.empty());
    EXPECT_EQ(t.entry(3).setting1(), 1.0f);
}

TEST_F(SymptomTableTest, AddInsertsAboveTheSelectedRowAndNumbersFromTheCounter) {
    addNamed({"A", "B", "C"});
    t.row(1).playState.playStep = 7;  // B's player moves with it
    t.row(0).chase.at(5, 2) = 77;
    // A, B and C took the numbers 0, 1 and 2, so the inserted symptom gets 3 and the counter goes
    // to 4. B moves from row 1 to row 2 and keeps its number 1.
    ASSERT_TRUE(AddSymptom(t, 1, kMuffled));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "", "B", "C"}));
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.row(1).kind, kMuffled);
    EXPECT_EQ(t.row(1).params[kSerial], 3.0f);
    EXPECT_EQ(t.symptomCounter, 4);
    EXPECT_EQ(t.row(2).playState.playStep, 7);
    // The new entry starts from a copy of the entry above it: its chase and player.
    EXPECT_EQ(t.row(1).chase.at(5, 2), 77);
    EXPECT_EQ(t.row(2).params[kSerial], 1.0f);
}

TEST_F(SymptomTableTest, AddIsRefusedWhenFullOrBeyondTheLastRow) {
    EXPECT_FALSE(AddSymptom(t, 1, kAuto));  // only row 0 exists in an empty list
    EXPECT_EQ(t.count(), 0);
    t.player().targetName = "player";
    // Each add at row 0 pushes the whole list up by one entry, so the last of the 54 fills the
    // highest entry a symptom may have.
    for (int i = 0; i < kMaxSymptoms; ++i)
        ASSERT_TRUE(AddSymptom(t, 0, kAuto));
    EXPECT_EQ(t.count(), 54);
    // A refused add or copy must not use up a number, so the counter is compared as well as the
    // count.
    const std::int32_t counter = t.symptomCounter;
    EXPECT_FALSE(AddSymptom(t, 0, kAuto));
    EXPECT_FALSE(CopySymptomRow(t, 0).done);
    EXPECT_EQ(t.count(), 54);
    EXPECT_EQ(t.symptomCounter, counter);
    EXPECT_EQ(t.player().targetName, "player");  // the player entry is never pushed into
}

TEST_F(SymptomTableTest, RemoveMovesTheRestDownAndLeavesTheTopStale) {
    addNamed({"A", "B", "C"});
    t.row(2).playState.playStep = 5;
    ASSERT_TRUE(RemoveSymptom(t, 0));
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(t.row(1).playState.playStep, 5);
    // Removing only shifts and lowers the count. C now stands in entry 2, and its old copy in
    // entry 3 is left behind, outside the list.
    EXPECT_EQ(t.entry(3).targetName, "C");
    EXPECT_FALSE(RemoveSymptom(t, 2));
    EXPECT_FALSE(RemoveSymptom(t, -1));
    EXPECT_EQ(t.count(), 2);
}

TEST_F(SymptomTableTest, CopyDuplicatesTheRowBelowItAndShowsTheNextNumber) {
    addNamed({"A", "B", "C"});
    t.row(1).params[kSetting1] = 33.0f;
    t.row(1).playState.playStep = 6;
    const CopyResult copy = CopySymptomRow(t, 1);
    ASSERT_TRUE(copy.done);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "B", "C"}));
    // The number shown is the counter before the copy, 3, and the counter then moves on to 4. The
    // copied row itself still stores B's serial, 1, which is why all parameters compare equal.
    EXPECT_EQ(copy.shownNumber, 3);
    EXPECT_EQ(t.symptomCounter, 4);
    EXPECT_EQ(t.row(2).params, t.row(1).params);  // the stored serial stays the source's
    EXPECT_EQ(t.row(2).playState.playStep, 6);
}

TEST_F(SymptomTableTest, MovesShiftOneRowAndStopAtTheEnds) {
    struct Case {
        const char* what;
        bool up;
        int row;
        bool done;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"up from the middle", true, 2, true, {"A", "C", "B", "D"}},
        {"up from the bottom", true, 3, true, {"A", "B", "D", "C"}},
        {"up from the top", true, 0, false, {"A", "B", "C", "D"}},
        {"down from the top", false, 0, true, {"B", "A", "C", "D"}},
        {"down from the middle", false, 1, true, {"A", "C", "B", "D"}},
        {"down from the bottom", false, 3, false, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also sets the counter back to 0, so the four adds that follow leave it at 4 in each
        // case.
        ClearSymptomTable(t);
        addNamed({"A", "B", "C", "D"});
        t.row(c.row).playState.playStep = 9;
        const int serial = static_cast<int>(t.row(c.row).params[kSerial]);
        const bool done = c.up ? MoveSymptomUp(t, c.row) : MoveSymptomDown(t, c.row);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(names(), c.after);
        EXPECT_EQ(t.symptomCounter, 4);  // moves take no new number
        // A move that was done puts the row one place up or down, for example from 2 to 1; a
        // refused one leaves it in place. The player step and the serial must be found there,
        // since they travel with the symptom.
        const int now = c.done ? c.row + (c.up ? -1 : 1) : c.row;
        EXPECT_EQ(t.row(now).playState.playStep, 9);
        EXPECT_EQ(static_cast<int>(t.row(now).params[kSerial]), serial);
    }
}

TEST_F(SymptomTableTest, ClearSlotTargetEmptiesSceneChaseAndName) {
    addNamed({"A"});
    SymptomSlot& s = t.row(0);
    s.scene[3] = 1;
    s.chase.at(1, 1) = 2;
    s.chase.times.fill(4.0f);
    s.params[kSetting1] = 55.0f;
    // Only the target goes: scene, chase and name. The settings and the kind stay, so the row
    // remains a working symptom.
    ClearSlotTarget(t, 0);
    ChaseData empty;
    empty.makeEmpty();
    EXPECT_EQ(s.chase, empty);
    EXPECT_EQ(s.scene, SceneData{});
    EXPECT_TRUE(s.targetName.empty());
    EXPECT_EQ(s.setting1(), 55.0f);
    EXPECT_EQ(s.kind, kBeatDetectionI);
}

TEST_F(SymptomTableTest, ClearingsLeaveEveryEntryFree) {
    addNamed({"A", "B"});
    // Dirties all entries, including those past the two symptoms, because the clearings must reach
    // them too.
    for (SymptomSlot& s : t.entries) {
        s.params.fill(3.0f);
        s.playState.playStep = 8;
        s.chase.times.fill(1.0f);
    }

    ClearSymptomTable(t);
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.symptomCounter, 0);
    for (int n = 1; n < kSymptomEntries; ++n)
        EXPECT_EQ(t.entry(n).kind, kNoSymptom) << n;
    const SymptomSlot& s = t.entry(1);
    EXPECT_EQ(s.setting1(), 100.0f);
    EXPECT_EQ(s.setting2(), 5.0f);
    EXPECT_EQ(s.params[kW8], 0.0f);
    EXPECT_TRUE(s.targetName.empty());
    EXPECT_EQ(s.chase.times[0], -1.0f);
    EXPECT_EQ(s.chase.times[21], -1.0f);
    EXPECT_EQ(s.playState.playStep, 8);  // the player is not touched

    // The clearing above already reset this entry, so it is dirtied again to show what the project
    // clearing changes. That one sets the parameters to 0 instead of the usual 100 and 5, and puts
    // the chase's first time at 0 with the end mark right after it.
    t.entry(2).params.fill(3.0f);
    t.entry(2).targetName = "kept";
    t.symptomCounter = 12;
    ClearTableForProjectRead(t);
    EXPECT_EQ(t.entry(2).params, (std::array<float, 10>{}));
    EXPECT_EQ(t.entry(2).chase.times[0], 0.0f);
    EXPECT_EQ(t.entry(2).chase.times[1], -1.0f);
    EXPECT_EQ(t.entry(2).targetName, "kept");  // the reader sets the names
    EXPECT_EQ(t.symptomCounter, 12);           // and the counter

    // Unlike the list clearing, this one also sets the players back to step 1, and it covers every
    // element of the array.
    ClearTableAtStartUp(t);
    for (const SymptomSlot& e : t.entries) {
        EXPECT_EQ(e.playState.playStep, 1);
        EXPECT_EQ(e.setting1(), 100.0f);
        EXPECT_EQ(e.setting2(), 5.0f);
    }
    EXPECT_EQ(t.count(), 0);
}

// The cycle's side of the hand-over: what it keeps of its running state when it takes an edited
// table. This test is the cycle's thread.
class TableHandOverTest : public ::testing::Test {
protected:
    TableHandOverTest() : table(std::make_unique<SymptomTable>()) {}

    // A cycle that ran: every symptom's output and working value W4 is 10 x its entry number,
    // W5 is cleared and its player has moved on.
    void runCycle() {
        // The edits have to be taken before cycleData is read, or the loop would run over the old
        // count.
        table->takeEdits();
        SymptomTableData& running = table->cycleData();
        for (int n = 1; n <= running.count(); ++n) {
            running.entry(n).output() = static_cast<float>(10 * n);
            running.entry(n).params[kW4] = static_cast<float>(10 * n);
            running.entry(n).params[kW5] = 0.0f;
            running.entry(n).playState.playStep = n;
        }
        running.player().playState.playStep = 7;
    }
    // Takes pending edits on each call. When there are none, the cycle's state stays as it was, so
    // several checks in a row can use it.
    const SymptomSlot& cycleEntry(int n) {
        table->takeEdits();
        return table->cycleData().entry(n);
    }

    std::unique_ptr<SymptomTable> table;
};

TEST_F(TableHandOverTest, EditsReachTheCycleAtItsNextStartAndMovedSymptomsKeepTheirState) {
    {
        // The lock object lives only inside these braces, so the window's edit is over before the
        // cycle's turn.
        auto t = table->lock();
        AddSymptom(*t, 0, kAuto);
        AddSymptom(*t, 1, kStrobo);
        AddSymptom(*t, 2, kBassLevelOutput);
    }
    EXPECT_EQ(table->cycleData().count(), 0) << "nothing changes before the cycle takes it";
    runCycle();  // Auto 10, Strobo 20, Bass 30
    {
        auto t = table->lock();
        ASSERT_TRUE(MoveSymptomUp(*t, 2));  // Bass moves above Strobo
        t->row(0).params[kSetting1] = 150;  // a setting: the window's
        t->row(0).params[kW4] = 999;        // the cycle's, written by hand: ignored
    }
    EXPECT_EQ(cycleEntry(1).setting1(), 150.0f);
    EXPECT_EQ(cycleEntry(1).params[kW4], 10.0f);
    // State follows the symptom, not the position. Bass ran as entry 3 with output 30 and step 3
    // and brings both to entry 2, while Strobo takes its 20 along to entry 3.
    EXPECT_EQ(cycleEntry(2).kind, kBassLevelOutput);
    EXPECT_EQ(cycleEntry(2).output(), 30.0f);
    EXPECT_EQ(cycleEntry(2).playState.playStep, 3);
    EXPECT_EQ(cycleEntry(3).kind, kStrobo);
    EXPECT_EQ(cycleEntry(3).params[kW4], 20.0f);
    EXPECT_EQ(table->cycleData().player().playState.playStep, 7);
}

TEST_F(TableHandOverTest, WhatTheWindowWritesForTheCycleAndFreshSymptomsTakeTheWindowsValues) {
    {
        auto t = table->lock();
        AddSymptom(*t, 0, kAuto);
        AddSymptom(*t, 1, kStrobo);
        AddSymptom(*t, 2, kTimeReloader);
    }
    runCycle();  // W4 10, 20, 30; every ask flag W5 cleared
    {
        auto t = table->lock();
        // setFromWindow makes the cycle accept a value that it otherwise owns. A plain assignment
        // to such a parameter, like the 999 in the test before, is ignored.
        t->row(2).setFromWindow(kW5, 1.0f);        // a confirmed reloader
        ResetSymptomDefaults(t->row(1), kStrobo);  // "Reset": starts afresh
        t->row(0).kind = kStrobo;                  // another kind: afresh too
        ASSERT_TRUE(CopySymptomRow(*t, 2).done);   // a copy is a symptom of its own
    }
    EXPECT_EQ(cycleEntry(1).params[kW4], 0.0f);
    EXPECT_EQ(cycleEntry(2).params[kW4], 0.0f);
    // The flag arrives without restarting the symptom: W4 is still the 30 from the cycle's run.
    // The reset row, the row with a new kind and the copy start at 0 instead.
    EXPECT_EQ(cycleEntry(3).params[kW4], 30.0f);
    EXPECT_EQ(cycleEntry(3).params[kW5], 1.0f);
    EXPECT_EQ(cycleEntry(4).kind, kTimeReloader);
    EXPECT_EQ(cycleEntry(4).params[kW4], 0.0f);

    // Leaves W5 at 0 for the cycle while the window's copy still holds 1, so comparing the
    // window's old and new values could not reveal the second request.
    runCycle();  // the cycle cleared the flag again
    {
        auto t = table->lock();
        t->row(2).setFromWindow(kW5, 1.0f);  // the same value as the window's copy still counts
    }
    EXPECT_EQ(cycleEntry(3).params[kW5], 1.0f);
    EXPECT_EQ(cycleEntry(3).params[kW4], 30.0f);
}

TEST_F(TableHandOverTest, ManyEditsBetweenTwoCyclesArriveAsTheNewestTable) {
    for (int i = 0; i < 20; ++i) {
        // Each pass locks anew, giving twenty separate edits with no cycle between them. The last
        // one writes 19 into entry 20.
        auto t = table->lock();
        AddSymptom(*t, t->count(), kAuto);
        t->row(t->count() - 1).params[kSetting1] = static_cast<float>(i);
    }
    EXPECT_EQ(cycleEntry(20).setting1(), 19.0f);
    EXPECT_EQ(table->cycleData().count(), 20);
    {
        auto t = table->lock();
        ClearTableForProjectRead(*t);  // another project: nothing of the old one runs on
        AddSymptom(*t, 0, kAuto);
    }
    runCycle();
    EXPECT_EQ(cycleEntry(1).output(), 10.0f);
    {
        // Builds a table that looks just like the running one, a single Auto in entry 1. Its
        // output must be 0 and not the 10 left by the run, so an equal kind and position are not
        // enough to inherit state.
        auto t = table->lock();
        ClearTableForProjectRead(*t);
        AddSymptom(*t, 0, kAuto);
    }
    EXPECT_EQ(cycleEntry(1).output(), 0.0f);
}

}  // namespace
}  // namespace tarvolin
