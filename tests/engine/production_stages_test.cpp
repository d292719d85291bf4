// The cycle with the program's own stages: the speed limit between the symptoms and the manual
// sources, and the frame and failure reports of a (virtual) USB-DMX512 interface.
#include "engine/production_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_analysis.h"
#include "dmx/speed_limit.h"
#include "dmx/support/dmx_test_support.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/dj_button_bank.h"
#include "engine/message_bus.h"
#include "engine/processing_tick.h"
#include "engine/support/usb_status_recorder.h"
#include "platform/fakes/virtual_ftdi_device.h"
#include "platform/manual_clock.h"
#include "platform/sound_devices.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

class ProductionCycleTest : public ::testing::Test {
protected:
    ProductionCycleTest() : messages(statuses), bus(clock, 1), usb(bus, clock, &sink) {
        ProductionParts parts;
        parts.usb = &usb;
        parts.speed = &speed;
        stages = std::make_unique<ProductionStages>(parts);
        env.clock = &clock;
        env.stages = stages.get();
        env.bus = &messages;
        env.djButtons = &dj;
        env.symptoms.table = &table;
        env.symptoms.shared = &shared;
        state.outputMode.store(kOutputMode512);
        state.periodMs.store(30);
        // A Submaster on channel 1 whose level the test sets.
        auto t = table.lock();
        t->entry(1).kind = kSubmaster;
        t->entry(1).scene[0] = 255;
        t->setCount(1);
    }

    void setLevel(float level) { table.lock()->entry(1).params[kSetting1] = level; }
    void tick() {
        clock.advanceMs(30);
        ProcessingTick(state, env);
    }
    // The statuses the cycle posted for the statistics log.
    std::vector<std::int32_t> postedStatuses() {
        messages.processPending();
        return statuses.statuses;
    }

    ManualClock clock;
    testing::UsbStatusRecorder statuses;
    QueuedMessageBus messages;
    VirtualFtdiBus bus;
    test::RecordingSink sink;
    UsbDmxInterface usb;
    InterfaceList interfaces;
    SpeedTables speed;
    // Holds pointers to usb and speed, so it is declared after them and destroyed before them.
    std::unique_ptr<ProductionStages> stages;
    SymptomTable table;
    SharedDetectorState shared;
    DjButtonBank dj;
    EngineState state;
    CycleEnvironment env;
};

// No interface is opened here; the test reads the frame that the cycle records in state.sentFrame.
// With a rise of 10 per cycle, channel 1 goes 10, 20, 30 and reaches 200 in cycle 20.
TEST_F(ProductionCycleTest, SpeedLimitSlowsRisesOfTheSymptomsOnly) {
    // Every entry gets the same rise, so the result does not depend on which one the cycle looks
    // up.
    for (int e = 0; e < SpeedTables::kEntries; ++e)
        speed.setRise(e, 10);
    dj.with([](auto& buttons, int& current) {
        buttons[0].active = 1;
        buttons[0].content = kDjScene;
        // Only channel 2 is set and the button is not solo, so channel 1 still shows the symptom's
        // limited value.
        buttons[0].scene[1] = 200;
        current = 0;
    });
    setLevel(200);
    for (int cycle = 1; cycle <= 20; ++cycle) {
        tick();
        ASSERT_EQ(state.sentFrame[0], std::min(10 * cycle, 200)) << "cycle " << cycle;
        ASSERT_EQ(state.sentFrame[1], 200);  // the DJ scene comes after the limit
    }
    setLevel(0);
    tick();
    EXPECT_EQ(state.sentFrame[0], 0);  // falls are not limited
}

TEST_F(ProductionCycleTest, SendsTheFrameAndPostsInterfaceFailuresOnce) {
    usb.interfaceEnabled.store(usb.OpenInterfaces(interfaces));
    ASSERT_NE(usb.interfaceEnabled.load(), 0);
    bus.unit(0).clearCalls();
    setLevel(77);
    tick();
    auto frames = test::writes(bus.unit(0));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], std::vector<std::uint8_t>{0});  // start code
    std::vector<std::uint8_t> expected(kDmxChannels, 0);
    expected[0] = 77;
    EXPECT_EQ(frames[1], expected);

    bus.unit(0).unplug();
    tick();
    tick();
    bus.unit(0).replug();
    tick();
    // The interface is opened again on the reconnection thread; the cycle logs the result.
    ASSERT_TRUE(test::eventually([&] { return !usb.out1Reconnecting(); }));
    tick();
    tick();
    // Once each: the failing write and the reconnect.
    EXPECT_EQ(postedStatuses(), (std::vector<std::int32_t>{kFtdiIoError, kUsbReconnected}));
}

// OUT 1 pulled while opening it again hangs: the cycles go on tick by tick while the open hangs,
// each with its frame composed; once the interface is back, the first frame after the
// reconnection carries the cycle's exact bytes, and each failure is posted once.
TEST_F(ProductionCycleTest, AHangingReconnectionNeverHoldsTheCycle) {
    usb.interfaceEnabled.store(usb.OpenInterfaces(interfaces));
    ASSERT_NE(usb.interfaceEnabled.load(), 0);
    setLevel(77);
    tick();
    bus.unit(0).holdCalls("open");
    bus.unit(0).unplug();
    tick();
    ASSERT_TRUE(bus.unit(0).waitUntilHeld(5000));
    for (int cycle = 0; cycle < 10; ++cycle) {
        setLevel(static_cast<float>(100 + cycle));
        tick();
        ASSERT_EQ(bus.unit(0).heldCount(), 1) << "the cycle waited for the open, cycle " << cycle;
        EXPECT_EQ(state.sentFrame[0], 100 + cycle);
    }
    EXPECT_EQ(bus.unit(0).count("open"), 1) << "one attempt for the first frame so far";
    bus.unit(0).replug();
    bus.unit(0).releaseHeldCalls();
    ASSERT_TRUE(test::eventually([&] { return usb.opened.load(); }));
    bus.unit(0).clearCalls();
    setLevel(201);
    tick();
    std::vector<std::uint8_t> expected(kDmxChannels, 0);
    expected[0] = 201;
    EXPECT_EQ(test::writes(bus.unit(0)), (std::vector<std::vector<std::uint8_t>>{{0}, expected}));
    EXPECT_EQ(postedStatuses(), (std::vector<std::int32_t>{kFtdiIoError, kUsbReconnected}));
}

TEST_F(ProductionCycleTest, DisabledOutputWritesNothing) {
    usb.OpenInterfaces(interfaces);  // open, but the output switch stays off
    bus.unit(0).clearCalls();
    // Taken after opening, so that only sleep within the cycle is counted.
    const auto slept = clock.totalSleptMs();
    setLevel(10);
    tick();
    EXPECT_TRUE(test::writes(bus.unit(0)).empty());
    // With the output off, a cycle sleeps its period minus 10 ms: 30 - 10 = 20.
    EXPECT_EQ(clock.totalSleptMs() - slept, 20);
}

// A block source holding one fixed block.
class FixedBlock final : public AudioBlockSource {
public:
    void copyCurrentBlock(std::array<std::int16_t, kAudioBlockSamples>& out) override {
        out = block;
    }
    std::array<std::int16_t, kAudioBlockSamples> block{};
};

TEST_F(ProductionCycleTest, PublishesTheAnalysisFiguresForTheWindows) {
    AudioAnalysis analysis;
    FixedBlock source;
    for (int i = 0; i < kAudioBlockSamples; ++i) {
        // Three samples at the negative limit are the ones expected in clipCount; the rest
        // alternate between 9000 and -9000, well inside the range.
        source.block[i] = i < 3 ? -32768 : static_cast<std::int16_t>(i % 2 ? 9000 : -9000);
    }
    ProductionParts parts;
    parts.analysis = &analysis;
    parts.audio = &source;
    ProductionStages withAnalysis(parts);
    // Replaces the fixture's stages for this test. The new ones are local, so no cycle may run
    // through env after the test body ends.
    env.stages = &withAnalysis;
    // Written straight into the shared state, so the test checks only that the figures reach the
    // report, not how a tempo is detected.
    shared.tempo.bpm3.tempoBpm = 128;
    shared.tempo.bpm3.quality = 0.75f;
    tick();
    EXPECT_EQ(state.audioSnapshot, source.block);
    const CycleReport report = CycleDisplayUpdate(state, nullptr);
    EXPECT_EQ(report.clipCount, 3);
    EXPECT_GT(report.rawLevel, 0.0f);
    EXPECT_EQ(report.bpm3Tempo, 128);
    EXPECT_FLOAT_EQ(report.bpm3Quality, 0.75f);
    EXPECT_EQ(report.analysis.cycleCount, 1);
}

}  // namespace
}  // namespace tarvolin

namespace tarvolin {
namespace {

// Notes on which thread each of its methods was called.
class ThreadNotingPlayer final : public SoundPlayer {
public:
    bool play(const std::string&) override { return note("play"); }
    bool prepare(const std::string& path) override {
        prepared = path;
        return note("prepare");
    }
    void playPrepared() override { note("playPrepared"); }
    void stopAll() override { note("stopAll"); }

    struct Call {
        std::string name;
        std::thread::id thread;
    };
    std::vector<Call> calls;
    std::string prepared;

private:
    bool note(const char* name) {
        // Calls arrive from the thread that builds the stages and from the cycle's thread.
        std::lock_guard lock(mutex_);
        calls.push_back({name, std::this_thread::get_id()});
        return true;
    }
    std::mutex mutex_;
};

// Building the stages must call prepare on this thread; the five cycles then run on a second
// thread and may only start or stop the prepared tone.
TEST(LatencyTestPlayer, TheCycleOnlySignalsTheToneDecodedWhenTheStagesWereBuilt) {
    ThreadNotingPlayer player;
    ProductionParts parts;
    parts.sound = &player;
    ProductionStages stages(parts);
    ManualClock clock;
    EngineState state;
    CycleEnvironment env;
    env.clock = &clock;
    env.stages = &stages;
    state.latencyTestOn.store(true);

    std::thread::id cycleThread;
    // Cycles of a test that never hears its tone, and one that does after the reset.
    std::thread cycle([&] {
        // Noted from inside, because the thread object no longer gives this id once it has been
        // joined.
        cycleThread = std::this_thread::get_id();
        for (int i = 0; i < 5; ++i) {
            clock.advanceMs(20);
            ProcessingTick(state, env);
            state.toneStarted = false;  // as after a measurement: the next cycle plays again
        }
    });
    // After the join the calls and cycleThread can be read here without the mutex.
    cycle.join();

    ASSERT_FALSE(player.calls.empty());
    EXPECT_EQ(player.calls.front().name, "prepare");
    EXPECT_NE(player.calls.front().thread, cycleThread);
    // Looks for the file name within the path, so a folder in front of it does not matter.
    EXPECT_NE(player.prepared.find(kLatencyToneFile), std::string::npos);
    int signals = 0;
    // Starts at 1 because call 0 is the prepare checked above; a second prepare, or a plain play,
    // fails in this loop.
    for (std::size_t i = 1; i < player.calls.size(); ++i) {
        EXPECT_EQ(player.calls[i].thread, cycleThread);
        EXPECT_TRUE(player.calls[i].name == "playPrepared" || player.calls[i].name == "stopAll")
            << player.calls[i].name << " on the cycle thread";
        // Adds 1 for a playPrepared and 0 for a stopAll, which is allowed but not counted.
        signals += player.calls[i].name == "playPrepared";
    }
    // One tone for each of the five cycles, since toneStarted is cleared after every one.
    EXPECT_EQ(signals, 5);
}

}  // namespace
}  // namespace tarvolin
