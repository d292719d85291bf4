// The periodic timer and the engine on it, with the window thread changing inputs while the
// cycle runs (the ThreadSanitizer build checks these for races).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/dj_button_bank.h"
#include "engine/engine.h"
#include "engine/message_bus.h"
#include "platform/clock.h"
#include "platform/periodic_timer.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

// Waits up to 10 s (sanitizer builds are slow) for `done`.
template <typename Pred>
bool eventually(Pred done) {
    // The deadline is taken once, before the first try, so slow calls of `done` use up the same 10
    // s. A timeout only returns false, which leaves the caller to assert on it or to clean up
    // first.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(PeriodicTimer, TicksUntilStoppedAndRestartReplacesTheTimer) {
    PeriodicTimer timer;
    std::atomic<int> first{0}, second{0};
    ASSERT_TRUE(timer.start(2, [&] { ++first; }));
    EXPECT_TRUE(timer.running());
    const auto firstId = timer.id();
    EXPECT_NE(firstId, 0u);
    ASSERT_TRUE(eventually([&] { return first.load() >= 3; }));

    // Starts again without a stop in between. The first counter is read only after start returns,
    // so a tick during the call is allowed, but one old tick during the three new ones breaks the
    // equality below.
    ASSERT_TRUE(timer.start(2, [&] { ++second; }));
    EXPECT_NE(timer.id(), firstId);
    const int firstAtRestart = first.load();
    ASSERT_TRUE(eventually([&] { return second.load() >= 3; }));
    EXPECT_EQ(first.load(), firstAtRestart);

    timer.stop();
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.id(), 0u);
    const int stoppedAt = second.load();
    // Five periods of 2 ms, long enough for a timer that was still running to change the counter.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(second.load(), stoppedAt);
}

TEST(PeriodicTimer, RefusesNonsense) {
    PeriodicTimer timer;
    // A period of 0 and an empty std::function are both refused at start; calling an empty
    // function would throw std::bad_function_call at the first tick.
    EXPECT_FALSE(timer.start(0, [] {}));
    EXPECT_FALSE(timer.start(10, std::function<void()>{}));
    EXPECT_FALSE(timer.running());
    timer.stop();  // stopping a stopped timer is harmless
}

TEST(PeriodicTimer, TheCallbackMovesItsNextDeadline) {
    PeriodicTimer timer;
    constexpr int kTicks = 12;
    std::vector<std::int64_t> due(kTicks);
    std::atomic<int> n{0};
    // Later by 0.5 ms, earlier by 0.5 ms, and a shift beyond a quarter period, which is cut.
    const std::int64_t shifts[] = {500'000, -500'000, 9'000'000};
    ASSERT_TRUE(timer.startSteered(20, [&](std::int64_t dueNs) -> std::int64_t {
        const int i = n.load();
        if (i < kTicks) {
            due[static_cast<std::size_t>(i)] = dueNs;
            n.store(i + 1);
        }
        return shifts[i % 3];
    }));
    const bool ticked = eventually([&] { return n.load() >= kTicks; });
    timer.stop();
    ASSERT_TRUE(ticked);
    // A stall of more than a period starts a fresh schedule; every other step is exact.
    int exact = 0;
    for (int i = 1; i < kTicks; ++i) {
        const std::int64_t wanted =
            20'000'000 + std::clamp<std::int64_t>(shifts[(i - 1) % 3], -5'000'000, 5'000'000);
        exact += due[static_cast<std::size_t>(i)] - due[static_cast<std::size_t>(i - 1)] == wanted;
    }
    EXPECT_GE(exact, kTicks - 3);
}

// Counts cycles and keeps the last frame; thread-safe because the test reads it while the cycle
// runs.
class CountingStages final : public CycleStages {
public:
    void sendFrame(int, const DmxUniverse&) override { ++sent; }
    int usbOutputEnabled() override { return 1; }
    std::atomic<int> sent{0};
};

// The window thread's handler of the cycle-done message.
class WindowSide final : public MessageHandler {
public:
    explicit WindowSide(EngineState& s) : state(s) {}
    int handleMessage(const Message& m) override {
        if (m.kind() == MessageKind::CycleDone)
            last = CycleDisplayUpdate(state, &window);
        return 0;
    }
    EngineState& state;
    SceneWindowInputs window;
    CycleReport last;
};

TEST(Engine, ModesSetThePeriodAndBadModesAreRefused) {
    EngineState state;
    CountingStages stages;
    CycleEnvironment env;
    env.clock = &realClock();
    env.stages = &stages;
    // Declared after the state, the stages and the environment, so it is destroyed before them.
    Engine engine(state, env);
    struct {
        int mode, period;
    } modes[] = {{1, 30}, {2, 20}, {3, 30}, {4, 30}};
    for (auto m : modes) {
        EXPECT_TRUE(engine.SetOutputMode(m.mode));
        EXPECT_EQ(state.outputMode.load(), m.mode);
        EXPECT_EQ(state.periodMs.load(), m.period);
        EXPECT_FALSE(engine.started());  // before StartEngine it only chooses
    }
    EXPECT_FALSE(engine.SetOutputMode(0));
    EXPECT_FALSE(engine.SetOutputMode(5));
    // Both refused calls leave the last accepted mode, 4, in place.
    EXPECT_EQ(state.outputMode.load(), 4);

    // Set beforehand to show that StartEngine itself clears the pause.
    state.paused.store(true);
    ASSERT_TRUE(engine.StartEngine());
    EXPECT_FALSE(state.paused.load());
    EXPECT_NE(state.timerId, 0u);
    ASSERT_TRUE(eventually([&] { return stages.sent.load() >= 2; }));
    ASSERT_TRUE(engine.SetOutputMode(2));
    EXPECT_TRUE(engine.started());
    // Counted after the mode change. One of the two further sends may belong to a cycle already
    // under way, so the second is the one that shows the timer still ticking.
    const int before = stages.sent.load();
    ASSERT_TRUE(eventually([&] { return stages.sent.load() >= before + 2; }));

    // A paused engine keeps the watchdog's flag alive but sends nothing.
    state.paused.store(true);
    std::this_thread::sleep_for(50ms);  // let a running cycle end
    ASSERT_TRUE(eventually([&] { return !state.inCycle.load(); }));
    // Read only once no cycle is running, since a cycle that had already passed the pause check
    // could still send and raise the count.
    const int pausedAt = stages.sent.load();
    // Cleared here so that only a later tick can set it again. That proves the timer is still
    // firing, so an unchanged send count comes from the pause and not from a dead timer.
    state.aliveFlag.store(false);
    ASSERT_TRUE(eventually([&] { return state.aliveFlag.load(); }));
    EXPECT_EQ(stages.sent.load(), pausedAt);
    engine.stop();
    EXPECT_FALSE(engine.started());
}

TEST(Engine, WindowThreadChangesInputsWhileTheCycleRuns) {
    EngineState state;
    CountingStages stages;
    WindowSide window(state);
    QueuedMessageBus bus(window);
    DjButtonBank dj;
    SymptomTable table;
    SharedDetectorState shared;
    CycleEnvironment env;
    env.clock = &realClock();
    env.stages = &stages;
    env.bus = &bus;
    env.djButtons = &dj;
    env.symptoms.table = &table;
    env.symptoms.shared = &shared;
    {
        auto t = table.lock();
        t->entry(1).kind = kSubmaster;
        t->entry(1).params[kSetting1] = 200;
        t->entry(1).scene[0] = 255;
        t->setCount(1);
    }
    SceneData live{};
    ChaseData chase{};
    chase.makeEmpty();
    // The window inputs hold pointers to `live` and `chase`, which the loop below keeps changing.
    // No lock is needed for them because CycleDisplayUpdate reads them on this same thread, in
    // waitAndProcess.
    window.window = {true, true, false, false, false, &live, &chase};

    Engine engine(state, env);
    engine.SetOutputMode(2);
    ASSERT_TRUE(engine.StartEngine());
    // 60 is the least common multiple of 3, 4 and 5, so each on/off combination of the three
    // window flags occurs: round 0 sets all of them, round 1 none, round 12 the first two only.
    for (int round = 0; round < 60; ++round) {
        live[1] = static_cast<std::uint8_t>(round);
        chase.at(2, 1) = static_cast<std::uint8_t>(round + 1);
        window.window.liveOutput = round % 3 == 0;
        window.window.chasePlay = round % 4 == 0;
        window.window.solo = round % 5 == 0;
        state.toggleHold();
        state.blackoutState.store(round % 2);
        state.latencyTestOn.store(false);
        // The buttons and the current index change together inside one call. Buttons activated in
        // earlier rounds stay active, so the settling step has to clear all of them.
        dj.with([&](auto& buttons, int& current) {
            current = round % kDjButtons;
            buttons[current].active = 1;
            buttons[current].content = round % 2 ? kDjScene : kDjChase;
            buttons[current].scene[3] = 9;
        });
        {
            // The inner block gives the table lock back before the wait below, so the cycle is not
            // kept from the table while this thread waits for messages.
            auto t = table.lock();
            t->entry(1).params[kSetting1] = static_cast<float>(round);
        }
        bus.waitAndProcess(5);
    }

    // Settle on a known picture: no hold, no blackout, no DJ, no window output.
    if (state.holdState.load() != kHoldOff)
        state.toggleHold();
    state.blackoutState.store(kBlackoutOff);
    dj.with([](auto& buttons, int&) {
        for (auto& b : buttons)
            b.active = 0;
    });
    {
        auto t = table.lock();
        t->entry(1).params[kSetting1] = 200;
    }
    window.window.visible = false;
    bus.waitAndProcess(5);
    // A cycle in progress may have read the old inputs, so the report must be at least three
    // cycles newer than the last one seen: after cycle 100 the wait ends at 103 or later.
    const auto settledAfter = window.last.cycleNumber + 2;
    ASSERT_TRUE(eventually([&] {
        bus.waitAndProcess(5);
        return window.last.cycleNumber > settledAfter;
    }));
    engine.stop();
    DmxUniverse expected{};
    // Slot 1 has level 200 and scene value 255 on channel 1, giving 200 * 255 / 255 = 200. The
    // zeros elsewhere also show that the DJ scene's 9 on channel 4 is gone.
    expected[0] = 200;
    EXPECT_EQ(window.last.sentFrame, expected);
    EXPECT_GT(stages.sent.load(), 0);
}

// A cycle held up in its send (a device call that does not return) while the window thread
// changes the output mode: the change must not wait for that cycle, and the next cycles run at
// the new period.
class BlockingStages final : public CycleStages {
public:
    int usbOutputEnabled() override { return 1; }
    // Mode and count are stored before the call can block, so a held send is already counted. The
    // exchange lets one send take the hold and later ones pass. The wait blocks only while
    // `release` is false, so a release that comes early is not missed.
    void sendFrame(int mode, const DmxUniverse&) override {
        lastMode.store(mode);
        ++sent;
        if (holdNext.exchange(false)) {
            held.store(true);
            release.wait(false);
        }
    }
    std::atomic<bool> holdNext{false}, held{false}, release{false};
    std::atomic<int> sent{0}, lastMode{0};
};

TEST(Engine, ChangingTheModeNeverWaitsForACycleInProgress) {
    EngineState state;
    BlockingStages stages;
    CycleEnvironment env;
    env.clock = &realClock();
    env.stages = &stages;
    Engine engine(state, env);
    engine.SetOutputMode(1);
    ASSERT_TRUE(engine.StartEngine());
    ASSERT_TRUE(eventually([&] { return stages.sent.load() >= 1; }));
    stages.holdNext.store(true);
    ASSERT_TRUE(eventually([&] { return stages.held.load(); }));

    std::atomic<bool> changed{false};
    // The change runs on its own thread so that, if it did wait for the held cycle, this thread
    // could still time out and release that cycle instead of hanging with it.
    std::thread window([&] {
        engine.SetOutputMode(2);
        changed.store(true);
    });
    // The result is only kept here and checked after the join. Leaving the test at this point
    // would destroy a joinable std::thread, which ends the program, and would leave the cycle
    // blocked.
    const bool returnedWhileHeld = eventually([&] { return changed.load(); });
    // The value must change before the notify, because a woken waiter checks it again and goes
    // back to sleep while it is still false.
    stages.release.store(true);
    stages.release.notify_all();
    window.join();
    EXPECT_TRUE(returnedWhileHeld) << "the mode change waited for the cycle";
    EXPECT_EQ(state.periodMs.load(), 20);
    // The held send was counted before it blocked, so it cannot be one of the two awaited here.
    // Both are later sends, and they replace the mode 1 that the held one recorded.
    const int before = stages.sent.load();
    ASSERT_TRUE(eventually([&] { return stages.sent.load() >= before + 2; }));
    EXPECT_EQ(stages.lastMode.load(), 2);
    engine.stop();
}

}  // namespace
}  // namespace tarvolin
