// How long a sound takes from entering the sound server to the first 20 ms cycle whose analysis
// shows it: clicks are played into the server's default sink while a cycle on the real clock
// analyses the newest captured block of the sink's monitor, as the live program does. Needs a
// running sound server (test.sh starts one; on a desktop its own server serves). The figure
// includes the time the click waits in its own playback stream's buffer, which this simple
// client cannot make small; it is an upper bound of the capture path's delay.
#include <benchmark/benchmark.h>
#include <pulse/sample.h>
#include <pulse/simple.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/audio_analysis.h"
#include "audio/wave_capture.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/pulse_sound.h"

namespace tarvolin {
namespace {

constexpr int kPeriodMs = 20;

void BM_ClickToAnalysis(benchmark::State& state) {
    if (!pulseServerAvailable()) {
        state.SkipWithError("no sound server");
        return;
    }
    LinuxSoundDevices devices;
    WaveCapture capture(devices);
    std::string monitor;
    const auto sources = pulseSources(&monitor);
    int input = 0;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].monitor)
            input = static_cast<int>(i);
    if (capture.StartRecord(0, input) != 0) {
        state.SkipWithError("cannot record from the sound server");
        return;
    }
    pa_sample_spec spec{PA_SAMPLE_S16LE, kCaptureRate, 1};
    int error = 0;
    pa_simple* out = pa_simple_new(nullptr, "latency bench", PA_STREAM_PLAYBACK, nullptr, "clicks",
                                   &spec, nullptr, nullptr, &error);
    if (!out) {
        state.SkipWithError("cannot play into the sound server");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first capture is slow
    std::vector<std::int16_t> click(4410, 20000);                  // 200 ms of full level
    // A click followed by a short silence: written at once so nothing waits for more data, and
    // drained after each measurement so the next click does not queue behind the last one.
    click.resize(4410 + kCaptureRate / 10, 0);
    AudioAnalysis analysis;
    SpectrumBins spectrum{};
    AnalysisState levels;
    AudioBlock block;
    std::vector<double> delays;
    for (auto _ : state) {
        // Let the analysis settle on silence before the click.
        for (int i = 0; i < 10; ++i) {
            capture.copyCurrentBlock(block);
            analysis.PrepareAudioBlock(block.data(), spectrum);
            analysis.ComputeBandLevels(spectrum, levels);
            std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs));
        }
        const auto sent = std::chrono::steady_clock::now();
        pa_simple_write(out, click.data(), click.size() * 2, &error);
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        bool heard = false;
        for (int cycle = 0; cycle < 50 && !heard; ++cycle) {
            capture.copyCurrentBlock(block);
            analysis.PrepareAudioBlock(block.data(), spectrum);
            analysis.ComputeBandLevels(spectrum, levels);
            if (analysis.gain().rawLevel > 1000.0f) {
                heard = true;
                delays.push_back(std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - sent)
                                     .count());
            }
            next.tv_nsec += kPeriodMs * 1'000'000L;
            if (next.tv_nsec >= 1'000'000'000L) {
                next.tv_nsec -= 1'000'000'000L;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        pa_simple_drain(out, &error);
    }
    pa_simple_free(out);
    if (delays.empty()) {
        state.SkipWithError("no click was heard");
        return;
    }
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = delays[delays.size() / 2];
    state.counters["max_ms"] = delays.back();
    state.counters["heard"] = static_cast<double>(delays.size());
}
BENCHMARK(BM_ClickToAnalysis)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin
