#include "symptoms/time_reloader_bus_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "audio/analysis_state.h"
#include "platform/manual_clock.h"
#include "platform/user_messages.h"
#include "symptoms/slot_loop.h"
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

// The main window's side: opens "projects" by replacing the table, answers reload notices.
class WindowSide final : public MessageHandler {
public:
    explicit WindowSide(SymptomTable& table) : table_(table) {}
    RecordingMessages messages;
    std::vector<std::string> opened;
    bool projectExists = true;

    std::intptr_t handleMessage(const Message& message) override {
        if (message.id == kMsgOpenProject) {
            opened.push_back(message.text);
            if (!projectExists)
                return 0;
            auto guard = table_.lock();  // waits if the cycle still held the table
            ClearTableForProjectRead(*guard);
            AddSymptom(*guard, 0, 27);  // the next project: one Submaster at 40
            AddSymptom(*guard, 1, 27);
            guard->row(0).params[kSetting1] = 40;
            guard->row(0).scene[0] = 255;
            return 1;
        }
        return HandleReloadMessage(message, table_, messages);
    }

private:
    SymptomTable& table_;
};

class ReloadThroughTheBus : public ::testing::Test {
protected:
    SymptomTable table;
    WindowSide window{table};
    QueuedMessageBus bus{window};
    MessageBusReloaderHost host{bus};
    AnalysisState analysis;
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
        AddSymptom(*guard, 0, 33);
        AddSymptom(*guard, 1, 27);  // a slot after the reloader
        SymptomSlot& reloader = guard->row(0);
        reloader.params[kSetting1] = 21 * 3600;  // 21:00, already passed
        reloader.params[kW5] = 1;                // its window was just confirmed
        reloader.targetName = "/shows/late.tvl";
        guard->row(1).params[kSetting1] = 200;
    }
    SlotLoopResult cycle() {
        work.fill(0);
        return RunSlotLoop(table, environment);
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

    const SlotLoopResult switched = cycle();
    EXPECT_TRUE(switched.endedByReload);
    EXPECT_EQ(switched.slotsVisited, 1);
    EXPECT_EQ(window.opened, std::vector<std::string>{"/shows/late.tvl"});
    // The level 128 went to entry 1 of the new project: its scene at 128 / 255.
    EXPECT_EQ(work[0], 128);
    auto guard = table.lock();
    EXPECT_EQ(guard->count(), 2);
    EXPECT_EQ(guard->row(0).kind, 27);
}

TEST_F(ReloadThroughTheBus, NoKeepsTheProject) {
    window.messages.answer = MessageAnswer::No;
    cycle();
    bus.processPending();
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(cycle().endedByReload);
    bus.processPending();
    EXPECT_TRUE(window.opened.empty());
    EXPECT_EQ(window.messages.titles, std::vector<std::string>{"Confirm"});
}

TEST_F(ReloadThroughTheBus, MissingProjectAfterYesIsReportedOnceAndNotRetried) {
    window.projectExists = false;
    cycle();
    bus.processPending();  // the question, answered Yes
    cycle();               // opens and fails
    for (int i = 0; i < 5; ++i)
        cycle();
    bus.processPending();
    EXPECT_EQ(window.opened.size(), 1u);
    EXPECT_EQ(window.messages.titles, (std::vector<std::string>{"Confirm", "Reloader"}));
}

TEST_F(ReloadThroughTheBus, UnconfirmedReloaderFailsQuietly) {
    window.projectExists = false;
    {
        auto guard = table.lock();
        guard->row(0).params[kW5] = 0;
    }
    cycle();  // the time has passed: opens without asking
    cycle();
    bus.processPending();
    EXPECT_EQ(window.opened.size(), 1u);
    EXPECT_TRUE(window.messages.titles.empty());
}

TEST_F(ReloadThroughTheBus, CycleThreadWaitsWhileTheWindowThreadReplacesTheTable) {
    // The window thread (this one) serves the bus; the cycle runs on its own thread, as live.
    std::atomic<bool> done{false};
    std::atomic<int> cycles{0};
    std::thread cycleThread([&] {
        for (int i = 0; i < 100000 && !done.load(); ++i) {
            SlotLoopResult r = cycle();
            cycles.fetch_add(1);
            if (r.endedByReload)
                done.store(true);
            std::this_thread::yield();
        }
        done.store(true);
    });
    while (!done.load())
        bus.waitAndProcess(5);
    cycleThread.join();
    bus.processPending();
    EXPECT_EQ(window.opened, std::vector<std::string>{"/shows/late.tvl"});
    EXPECT_EQ(window.messages.titles, std::vector<std::string>{"Confirm"});
    auto guard = table.lock();
    EXPECT_EQ(guard->row(0).kind, 27);
    EXPECT_EQ(guard->row(0).output(), 128.0f);
}

}  // namespace
}  // namespace tarvolin
