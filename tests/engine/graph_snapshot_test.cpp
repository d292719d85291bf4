// What the cycle publishes for the graph windows: every cycle's spectrum, sound block, gained
// level, sent frame and slot parameters, newest first, and never a mix of two cycles.
#include "engine/graph_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/processing_tick.h"
#include "engine/support/recording_stages.h"
#include "engine/support/scripted_symptoms.h"
#include "platform/manual_clock.h"

namespace tarvolin {
namespace {

class GraphStages final : public testing::RecordingStages {
public:
    void prepareAudio(EngineState& state) override {
        state.spectrum.fill(spectrum);
        state.audioSnapshot.fill(sample);
    }
    void reportAnalysis(CycleReport& report) override { report.gainedLevel = gainedLevel; }
    float spectrum = 0.0f;
    std::int16_t sample = 0;
    float gainedLevel = 0.0f;
};

// A cycle on a manual clock whose stages give the graphs known values.
class GraphCycleTest : public ::testing::Test {
protected:
    GraphCycleTest() {
        env.clock = &clock;
        env.stages = &stages;
        symptoms.wire(env);
    }
    void tick() {
        clock.advanceMs(20);
        ProcessingTick(state, env);
    }

    ManualClock clock;
    GraphStages stages;
    testing::ScriptedSymptoms symptoms;
    EngineState state;
    CycleEnvironment env;
};

TEST_F(GraphCycleTest, EachCyclePublishesWhatTheGraphsDraw) {
    symptoms.setLevels({40.0f, 200.0f});
    symptoms.frame = [](DmxUniverse& work) { work[4] = 255; };
    const GraphPublication::Reader reader = state.graphs.reader();

    EXPECT_EQ(state.graphs.latest().cycleNumber, 0u) << "nothing before the first cycle";
    for (int n = 1; n <= 3; ++n) {
        stages.spectrum = 0.1f * n;
        stages.sample = static_cast<std::int16_t>(-1000 * n);
        stages.gainedLevel = 500.0f * n;
        tick();
    }
    const GraphSnapshot& s = state.graphs.latest();
    EXPECT_EQ(s.cycleNumber, 3u) << "only the newest cycle counts";
    EXPECT_FLOAT_EQ(s.spectrum[1], 0.3f);
    EXPECT_FLOAT_EQ(s.spectrum[255], 0.3f);
    EXPECT_EQ(s.soundBlock[0], -3000);
    EXPECT_EQ(s.soundBlock[511], -3000);
    EXPECT_FLOAT_EQ(s.gainedLevel, 1500.0f);
    EXPECT_EQ(s.sentFrame[4], 255);
    EXPECT_FLOAT_EQ(s.slotParams[1][kOutput], 40.0f);
    EXPECT_FLOAT_EQ(s.slotParams[2][kOutput], 200.0f);

    // Without a new cycle the reader keeps the same snapshot.
    EXPECT_EQ(&state.graphs.latest(), &s);
    EXPECT_EQ(s.cycleNumber, 3u);
}

// Filling the snapshot costs the cycle; it does so only while some window holds a reader.
TEST_F(GraphCycleTest, TheSnapshotIsFilledOnlyWhileAWindowReadsIt) {
    tick();
    tick();
    EXPECT_EQ(state.graphs.latest().cycleNumber, 0u) << "no window reads";

    GraphPublication::Reader first = state.graphs.reader();
    tick();
    EXPECT_EQ(state.graphs.latest().cycleNumber, 3u);
    {
        const GraphPublication::Reader second = state.graphs.reader();
        first = GraphPublication::Reader();
        tick();
        EXPECT_EQ(state.graphs.latest().cycleNumber, 4u) << "one window still reads";
    }
    tick();
    EXPECT_EQ(state.graphs.latest().cycleNumber, 4u) << "the last window went";
}

// Windows may go after the show that owns the publication; their readers must not touch it.
TEST(GraphPublicationTest, AReaderMayOutliveThePublication) {
    GraphPublication::Reader reader;
    {
        const auto publication = std::make_unique<GraphPublication>();
        reader = publication->reader();
        EXPECT_TRUE(publication->hasReaders());
    }
    reader = GraphPublication::Reader();  // under asan, a use after free if the count went too
}

// The writer fills every field of snapshot n with n; a reader that ever sees two values in one
// snapshot has read a half-written one.
TEST(GraphSnapshotTest, ReaderAlwaysSeesOneWholeCycle) {
    GraphPublication publication;
    constexpr int kCycles = 20000;
    std::atomic<bool> done{false};
    std::thread cycle([&] {
        for (int n = 1; n <= kCycles; ++n) {
            GraphSnapshot& s = publication.back();
            s.cycleNumber = static_cast<std::uint64_t>(n);
            s.spectrum.fill(static_cast<float>(n));
            s.soundBlock.fill(static_cast<std::int16_t>(n));
            s.sentFrame.fill(static_cast<std::uint8_t>(n));
            publication.publish();
        }
        done = true;
    });
    std::uint64_t previous = 0;
    int mixed = 0;
    int backwards = 0;
    while (!done.load()) {
        const GraphSnapshot& s = publication.latest();
        const auto n = s.cycleNumber;
        backwards += n < previous;
        previous = n;
        mixed += s.spectrum[0] != static_cast<float>(n) ||
                 s.spectrum[255] != static_cast<float>(n) ||
                 s.soundBlock[511] != static_cast<std::int16_t>(n) ||
                 s.sentFrame[511] != static_cast<std::uint8_t>(n);
    }
    cycle.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(publication.latest().cycleNumber, static_cast<std::uint64_t>(kCycles));
}

}  // namespace
}  // namespace tarvolin
