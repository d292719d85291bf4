/*
 * Checks how a time reloader gets from the show cycle to the main window and back over a queued
 * bus. cycle() takes in the table edits and runs the slot loop, which only posts messages; they
 * are handled when a test calls processPending() or waitAndProcess(), and WindowSide then answers
 * the question or replaces the table. Both sides share the symptom table, so an answer or a new
 * project reaches the loop in a later cycle. The order of cycle and bus calls in a test is
 * therefore the scenario itself.
 */
#include "symptoms/time_reloader_bus_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/analysis_state.h"
#include "platform/manual_clock.h"
#include "platform/user_messages.h"
#include "symptoms/slot_loop.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

class RecordingMessages final : public UserMessages {
public:
    MessageAnswer answer = MessageAnswer::Yes;
    std::vector<std::string> titles;
    MessageAnswer show(std::string_view, std::string_view title, MessageIcon,
                       MessageButtons) override {
        titles.emplace_back(title);
        return answer;
    }
};

// The main window's side: answers reload notices and opens "projects" by replacing the table.
class WindowSide final : public MessageHandler {
public:
    explicit WindowSide(SymptomTable& table) : table_(table) {}
    RecordingMessages messages;
    std::vector<std::string> opened;
    bool projectExists = true;
    // Runs with the table locked while the next project is read.
    std::function<void()> whileReading;

    int handleMessage(const Message& message) override {
        return HandleReloadMessage(message, table_, messages, [this](const std::string& path) {
            opened.push_back(path);
            // A missing project returns before the lock is taken and before anything is cleared,
            // so the running project keeps its table.
            if (!projectExists)
                return false;
            // The guard lives until the lambda returns, so reading, clearing and refilling happen
            // under one lock and no other holder of it can see a half-built project.
            auto guard = table_.lock();
            if (whileReading)
                whileReading();
            ClearTableForProjectRead(*guard);
            AddSymptom(*guard, 0, kSubmaster);  // the next project: a Submaster at 40
            AddSymptom(*guard, 1, kSubmaster);
            // 40 with a full scene value of 255 gives 40 in work[0]. The old project puts 200 in
            // work[1] instead, so the two cannot be confused.
            guard->row(0).params[kSetting1] = 40;
            guard->row(0).scene[0] = 255;
            return true;
        });
    }

private:
    SymptomTable& table_;
};

class ReloadThroughTheBus : public ::testing::Test {
protected:
    SymptomTable table;
    // Declaration order matters from here on: window refers to table, bus is built on window and
    // host on bus, so each must come after the one it uses.
    WindowSide window{table};
    QueuedMessageBus bus{window};
    MessageBusReloaderHost host{bus};
    AnalysisState analysis;
    // 22:00 is 79200 s, past the 21 * 3600 = 75600 s set below, so the reloader is due in the very
    // first cycle.
    ManualClock clock{LocalTime{2026, 12, 18, 5, 22, 0, 0, 0}};
    DmxUniverse work{};
    EvaluationContext context;
    SlotLoopEnvironment environment;

    void SetUp() override {
        analysis.cycleCount = 100;
        context.analysis = &analysis;
        context.clock = &clock;
        context.workUniverse = &work;
        context.reloader = &host;
        environment.context = &context;
        auto guard = table.lock();
        AddSymptom(*guard, 0, kTimeReloader);
        AddSymptom(*guard, 1, kSubmaster);  // a slot after the reloader
        SymptomSlot& reloader = guard->row(0);
        reloader.params[kSetting1] = 21 * 3600;  // 21:00, already passed
        reloader.setFromWindow(kW5, 1);          // its window was just confirmed
        reloader.targetName = "/shows/late.tvl";
        guard->row(1).params[kSetting1] = 200;
        guard->row(1).scene[1] = 255;
    }
    // One cycle's share: the edits, then the slot loop on the cycle's own table.
    SlotLoopResult cycle() {
        // Without clearing, a level left by the old project could still be in the universe when a
        // test checks the new one.
        work.fill(0);
        table.takeEdits();
        return RunSlotLoop(table.cycleData(), environment);
    }
};

TEST_F(ReloadThroughTheBus, QuestionIsPostedAndYesOpensInALaterCycle) {
    const SlotLoopResult first = cycle();
    EXPECT_FALSE(first.endedByReload);
    EXPECT_EQ(first.slotsVisited, 2) << "the cycle went on without waiting for the answer";
    EXPECT_EQ(cycle().endedByReload, false) << "nothing opens before the answer";
    EXPECT_TRUE(window.opened.empty());

    EXPECT_EQ(bus.processPending(), 1u);
    EXPECT_EQ(window.messages.titles, std::vector<std::string>{"Confirm"});

    // The Yes was only noted when the bus was processed. This cycle acts on it: it posts the
    // switch and stops at the reloader, so the Submaster behind it is not visited.
    const SlotLoopResult asked = cycle();
    EXPECT_TRUE(asked.endedByReload) << "the project is going away";
    EXPECT_EQ(asked.slotsVisited, 1);
    EXPECT_TRUE(window.opened.empty()) << "the cycle only handed the switch over";

    EXPECT_EQ(bus.processPending(), 1u);
    EXPECT_EQ(window.opened, std::vector<std::string>{"/shows/late.tvl"});
    cycle();
    EXPECT_EQ(work[0], 40) << "the next cycle runs the new project";
    EXPECT_EQ(work[1], 0);
    EXPECT_EQ(table.cycleData().count(), 2);
    EXPECT_EQ(window.messages.titles, std::vector<std::string>{"Confirm"});
}

TEST_F(ReloadThroughTheBus, NoKeepsTheProject) {
    window.messages.answer = MessageAnswer::No;
    cycle();
    bus.processPending();
    // The bus is emptied once more after these cycles, so a second question or a switch posted by
    // one of them would show in the checks below.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(cycle().endedByReload);
    bus.processPending();
    EXPECT_TRUE(window.opened.empty());
    EXPECT_EQ(work[1], 200);
    EXPECT_EQ(window.messages.titles, std::vector<std::string>{"Confirm"});
}

TEST_F(ReloadThroughTheBus, MissingProjectAfterYesIsReportedOnceAndNotRetried) {
    window.projectExists = false;
    cycle();
    bus.processPending();  // the question, answered Yes
    cycle();               // hands the switch over
    bus.processPending();  // which fails
    for (int i = 0; i < 5; ++i)
        cycle();
    bus.processPending();
    EXPECT_EQ(window.opened.size(), 1u);
    EXPECT_EQ(window.messages.titles, (std::vector<std::string>{"Confirm", "Reloader"}));
    // entry() counts from 1 while row() counts from 0, so entry(1) is the reloader in row 0.
    EXPECT_EQ(table.cycleData().entry(1).params[kW4], 1.0f) << "refused until the next start";
}

TEST_F(ReloadThroughTheBus, UnconfirmedReloaderFailsQuietly) {
    window.projectExists = false;
    {
        auto guard = table.lock();
        guard->row(0).setFromWindow(kW5, 0);
    }
    cycle();  // the time has passed: asks for the project without a question
    cycle();
    bus.processPending();
    EXPECT_EQ(window.opened.size(), 1u);
    EXPECT_TRUE(window.messages.titles.empty());
}

TEST_F(ReloadThroughTheBus, ARemovedReloaderOpensNothing) {
    {
        auto guard = table.lock();
        guard->row(0).setFromWindow(kW5, 0);
    }
    cycle();  // hands the switch over
    {
        auto guard = table.lock();
        // The removal falls between posting the switch and handling it, so the handler has to go
        // by the table as it is on delivery, not as it was when the message was posted.
        RemoveSymptom(*guard, 0);
    }
    bus.processPending();
    EXPECT_TRUE(window.opened.empty());
}

TEST_F(ReloadThroughTheBus, TheCycleGoesOnWhileTheWindowThreadReadsTheNextProject) {
    {
        auto guard = table.lock();
        guard->row(0).setFromWindow(kW5, 0);
    }
    // The cycle runs on its own thread, as live; the window thread (this one) serves the bus and
    // holds the table's lock while it reads the next project, until the cycle has run 20 more
    // cycles. A cycle that needed the lock could not run them.
    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread cycleThread([&] {
        while (!stop.load()) {
            cycle();
            cycles.fetch_add(1);
            std::this_thread::yield();
        }
    });
    bool cycledMeanwhile = false;
    window.whileReading = [&] {
        // Counts from the moment the lock is held. The 5000 rounds bound the wait, so a cycle
        // thread blocked on the lock fails the test instead of hanging it.
        const int before = cycles.load();
        for (int i = 0; i < 5000 && cycles.load() < before + 20; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cycledMeanwhile = cycles.load() >= before + 20;
    };
    // The handler runs inside waitAndProcess() on this thread, so opened needs no lock, and the
    // table is already replaced when the loop sees the new entry.
    for (int i = 0; i < 5000 && window.opened.empty(); ++i)
        bus.waitAndProcess(1);
    const int opened = cycles.load();
    // A cycle already under way when the count was read may still use the old table. After three
    // more counts, at least two whole cycles have started with the new one.
    while (cycles.load() < opened + 3)
        std::this_thread::yield();
    stop.store(true);
    // The cycle thread works on cycleData(), so it must have ended before this thread reads that
    // table.
    cycleThread.join();
    EXPECT_EQ(window.opened, std::vector<std::string>{"/shows/late.tvl"});
    EXPECT_TRUE(cycledMeanwhile);
    EXPECT_EQ(table.cycleData().count(), 2);
    EXPECT_EQ(table.cycleData().entry(1).kind, kSubmaster);
}

}  // namespace
}  // namespace tarvolin
