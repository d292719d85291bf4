// The latency test of the live cycle against a real sound server: the cycle plays the test tone
// into the server's default sink, hears it again through the sink's monitor and measures the
// round trip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/audio_analysis.h"
#include "audio/support/test_sound_server.h"
#include "audio/wave_capture.h"
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/processing_tick.h"
#include "engine/production_stages.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/linux_sound_player.h"
#include "platform/adapters/pulse_sound.h"
#include "platform/clock.h"

namespace tarvolin {
namespace {

TEST(LatencyTest, MeasuresTheTonesRoundTripThroughTheSoundServer) {
    SKIP_WITHOUT_TEST_SOUND_SERVER();
    LinuxSoundDevices devices;
    ASSERT_TRUE(devices.soundServer());
    WaveCapture capture(devices);
    const auto sources = pulseSources();
    int monitor = -1;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].monitor)
            monitor = static_cast<int>(i);
    ASSERT_GE(monitor, 0);
    ASSERT_EQ(capture.StartRecord(0, monitor), 0);

    AudioAnalysis analysis;
    CaptureBlockSource source(capture);
    LinuxSoundPlayer player;
    ProductionParts parts;
    parts.analysis = &analysis;
    parts.audio = &source;
    parts.sound = &player;
    ProductionStages stages(parts);
    EngineState state;
    CycleEnvironment env;
    env.clock = &realClock();
    env.stages = &stages;
    Engine engine(state, env);
    engine.SetOutputMode(kOutputMode256);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first capture is slow
    state.latencyTestOn.store(true);
    ASSERT_TRUE(engine.StartEngine());
    // Each measurement waits twice the average before the next tone: a few seconds give several.
    int loudest = 0;
    for (int i = 0; i < 250; ++i) {
        AudioBlock block;
        capture.copyCurrentBlock(block);
        for (std::int16_t x : block)
            loudest = std::max(loudest, std::abs(static_cast<int>(x)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    engine.stop();
    player.stopAll();
    capture.Stop();

    EXPECT_GT(state.latencyAvgMs, 0.0) << "the tone was never heard; loudest sample " << loudest
                                       << ", volume " << state.analysis.volume;
    // The first tone also waits for its playback stream to connect; later round trips are short.
    EXPECT_LT(state.latencyMinMs, 500.0);
    EXPECT_LE(state.latencyMinMs, state.latencyAvgMs);
    EXPECT_GE(state.latencyMaxMs, state.latencyAvgMs);
    std::printf("latency: min %.1f ms, max %.1f ms, average %.1f ms\n", state.latencyMinMs,
                state.latencyMaxMs, state.latencyAvgMs);
}

}  // namespace
}  // namespace tarvolin
