// The live capture path against a real sound server (test.sh starts one with a null sink whose
// monitor is the default source): what is played into the sink must arrive in the blocks the
// cycle reads, with its frequency and level, and silence after it ends.
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "audio/support/test_sound_server.h"
#include "audio/wave_capture.h"
#include "platform/adapters/alsa_sound.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/linux_sound_player.h"
#include "platform/adapters/pulse_sound.h"
#include "platform/fakes/recording_user_messages.h"
#include "platform/program_assets.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;

// Magnitude of one frequency in a block (Goertzel), normalised to the sine amplitude.
double toneAmplitude(const AudioBlock& block, double hz) {
    const double w = 2.0 * M_PI * hz / kCaptureRate;
    double s1 = 0, s2 = 0;
    for (std::int16_t x : block) {
        const double s = x + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / block.size();
}

double peak(const AudioBlock& block) {
    int p = 0;
    for (std::int16_t x : block)
        p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

std::vector<std::int16_t> sine(double hz, double amplitude, double seconds) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(seconds * kCaptureRate));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::int16_t>(amplitude * std::sin(2.0 * M_PI * hz * i / kCaptureRate));
    return v;
}

void playIntoSink(const std::vector<std::int16_t>& samples) {
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, kCaptureRate, 1};
    int error = 0;
    pa_simple* out = pa_simple_new(nullptr, "capture test", PA_STREAM_PLAYBACK, nullptr, "tone",
                                   &sampleFormat, nullptr, nullptr, &error);
    ASSERT_NE(out, nullptr) << pa_strerror(error);
    ASSERT_GE(pa_simple_write(out, samples.data(), samples.size() * 2, &error), 0);
    pa_simple_drain(out, &error);
    pa_simple_free(out);
}

// Waits until the newest block satisfies `ok`, up to `limit`.
template <typename Pred>
bool waitForBlock(WaveCapture& capture, Pred ok, std::chrono::milliseconds limit,
                  AudioBlock& block) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        capture.copyCurrentBlock(block);
        if (ok(block))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

class SoundServerCapture : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SOUND_SERVER();
        devicesHolder = std::make_unique<LinuxSoundDevices>();
        captureHolder = std::make_unique<WaveCapture>(*devicesHolder);
        LinuxSoundDevices& devices = *devicesHolder;
        WaveCapture& capture = *captureHolder;
        ASSERT_TRUE(devices.soundServer()) << "the test sound server does not answer";
        auto inputs = devices.recordInputs(0);
        ASSERT_TRUE(inputs.has_value());
        const auto sources = pulseSources();
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (sources[i].name == "ci_sink.monitor")
                monitorInput = static_cast<int>(i);
        ASSERT_GE(monitorInput, 0) << "the null sink's monitor is not among the sources";
        ASSERT_EQ(capture.StartRecord(0, monitorInput), 0);
    }

    RecordingUserMessages messages;
    std::unique_ptr<LinuxSoundDevices> devicesHolder;
    std::unique_ptr<WaveCapture> captureHolder;
    int monitorInput = -1;
};

TEST_F(SoundServerCapture, MonitorsOfOutputsAreOfferedAsRecordingInputs) {
    LinuxSoundDevices& devices = *devicesHolder;
    const auto sources = pulseSources();
    const auto it = std::find_if(sources.begin(), sources.end(),
                                 [](const PulseSource& s) { return s.name == "ci_sink.monitor"; });
    ASSERT_NE(it, sources.end());
    EXPECT_TRUE(it->monitor);
    EXPECT_EQ(devices.cardNames().front(), "System default mixer");
}

TEST_F(SoundServerCapture, APlayedToneArrivesWithItsFrequencyAndLevelThenSilence) {
    WaveCapture& capture = *captureHolder;
    std::thread player([] { playIntoSink(sine(1000.0, 8000.0, 1.5)); });
    AudioBlock block;
    const bool heard = waitForBlock(
        capture, [](const AudioBlock& b) { return toneAmplitude(b, 1000.0) > 4000.0; }, 4000ms,
        block);
    player.join();
    ASSERT_TRUE(heard) << "the tone never reached the captured blocks";
    EXPECT_NEAR(toneAmplitude(block, 1000.0), 8000.0, 800.0);
    EXPECT_LT(toneAmplitude(block, 3000.0), 400.0);  // the energy sits at the played frequency
    EXPECT_TRUE(waitForBlock(
        capture, [](const AudioBlock& b) { return peak(b) < 50; }, 3000ms, block))
        << "the blocks did not fall silent after the tone ended";
    EXPECT_GT(capture.blocksCaptured(), 40u);  // about 43 blocks a second while it ran
}

// The stream asks for small fragments only for the low-latency analysis: on PipeWire a client's
// fragment sets the period of every application's sound. A change of mode reaches the running
// stream, and a stream opened in either mode asks for that mode's fragment.
TEST_F(SoundServerCapture, TheStreamAsksForSmallFragmentsOnlyInLowLatencyAnalysis) {
    WaveCapture& capture = *captureHolder;
    LinuxSoundDevices& devices = *devicesHolder;
    // The server answers a change later.
    auto granted = [&](int expected) {
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (devices.grantedFragmentSamples() != expected &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return devices.grantedFragmentSamples();
    };
    struct Step {
        const char* what;
        bool lowLatency;
        bool reopen;
        int fragment;
    };
    const Step steps[] = {
        {"opened in block analysis", false, false, kBlockFragmentSamples},
        {"switched to low latency", true, false, kLowLatencyFragmentSamples},
        {"switched back", false, false, kBlockFragmentSamples},
        {"opened in low latency", true, true, kLowLatencyFragmentSamples},
    };
    for (const Step& step : steps) {
        capture.setLowLatency(step.lowLatency);
        if (step.reopen) {
            ASSERT_EQ(capture.StartRecord(0, monitorInput), 0) << step.what;
        }
        EXPECT_EQ(granted(step.fragment), step.fragment) << step.what;
    }
}

TEST_F(SoundServerCapture, TheTestTonePlaysAsynchronouslyAndStopsOnRequest) {
    WaveCapture& capture = *captureHolder;
    const std::string tone = findProgramAsset("sin2kHz.wav");
    ASSERT_FALSE(tone.empty()) << "sin2kHz.wav is not shipped";
    LinuxSoundPlayer player;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.play(tone));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);  // the caller is not held up
    AudioBlock block;
    ASSERT_TRUE(waitForBlock(
        capture, [](const AudioBlock& b) { return toneAmplitude(b, 2000.0) > 4000.0; }, 4000ms,
        block));
    player.stopAll();
    EXPECT_TRUE(waitForBlock(
        capture, [](const AudioBlock& b) { return peak(b) < 50; }, 700ms, block))
        << "the tone kept playing after stopAll";
}

TEST(SoundServerDevices, AlsaDefaultWithoutCaptureSwitchHasNoInputList) {
    SKIP_WITHOUT_TEST_SOUND_SERVER();
    // The sound server's ALSA device has no enumerated capture-source control, so the program
    // offers "Universal input" for it; a machine without sound hardware lists no ALSA card.
    EXPECT_FALSE(alsaCaptureSources("default").has_value());
    for (const AlsaCard& card : alsaCaptureCards())
        EXPECT_FALSE(card.name.empty());
}

// Counts how often the capture thread brings samples: deliveries less than a millisecond apart
// are one arrival (one period read in pieces).
class ArrivalCounter final : public CaptureSink {
public:
    void onSamples(const std::int16_t*, int count) override {
        const auto now = std::chrono::steady_clock::now();
        seen.fetch_add(count);
        const auto from = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(fromTicks_.load()));
        if (now - last_ > 1ms && now > from)
            arrivals.fetch_add(1);
        if (now > from)
            samples.fetch_add(count);
        last_ = now;
    }
    // Any thread.
    void countFrom(std::chrono::steady_clock::time_point from) {
        fromTicks_.store(from.time_since_epoch().count());
    }
    std::atomic<int> seen{0};
    std::atomic<int> arrivals{0};
    std::atomic<int> samples{0};

private:
    std::chrono::steady_clock::time_point last_{};  // capture thread
    std::atomic<std::chrono::steady_clock::rep> fromTicks_{
        std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
};

// Small capture periods (128 samples, 5.8 ms) through both ways the program records: the sound
// server's own stream and ALSA (here its sound-server device, as on a desktop without a card of
// its own). Large periods would make the low-latency analysis see a sound only a period late.
TEST(SoundServerDevices, BothCapturePathsDeliverSmallPeriods) {
    SKIP_WITHOUT_TEST_SOUND_SERVER();
    struct Path {
        const char* name;
        std::function<std::string(CaptureSink*)> start;
        std::function<void()> stop;
        // The sound server's ALSA device hands its periods on two at a time; a card's own
        // device delivers each one.
        int leastArrivals;
    };
    PulseCapture pulse;
    AlsaCapture alsa;
    int alsaPeriod = 0;
    const Path paths[] = {
        // The stream asks for fragments of half a period.
        {"sound server stream", [&](CaptureSink* s) { return pulse.start("ci_sink.monitor", s); },
         [&] { pulse.stop(); }, 120},
        {"ALSA", [&](CaptureSink* s) { return alsa.start("pulse:ci_sink.monitor", s); },
         [&] {
             alsaPeriod = alsa.periodFrames();
             alsa.stop();
         },
         30},
    };
    for (const Path& path : paths) {
        ArrivalCounter counter;
        ASSERT_EQ(path.start(&counter), "") << path.name;
        // An idle null sink finishes its long sleep before it mixes (and its monitor records) in
        // the small steps asked for; counted from a moment after the first samples.
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (counter.seen.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        counter.countFrom(std::chrono::steady_clock::now() + 200ms);
        std::this_thread::sleep_for(700ms);
        path.stop();
        // 86 periods of 128 samples in half a second, 172 fragments of 64; periods of 25 ms
        // (ALSA's choice for a buffer of 100 ms) would be 20.
        EXPECT_GE(counter.arrivals.load(), path.leastArrivals)
            << path.name << ": " << counter.samples.load() << " samples in 0.5 s";
    }
    EXPECT_EQ(alsaPeriod, kCapturePeriodSamples);
    EXPECT_EQ(alsa.periodFrames(), 0);  // stopped
}

TEST(SoundPlayer, RefusesFilesItCannotRead) {
    LinuxSoundPlayer player;
    EXPECT_FALSE(player.play("/nonexistent/tone.wav"));
    EXPECT_FALSE(player.playing());
}

}  // namespace
}  // namespace tarvolin
