// Reading an audio file as a render does: decoded, mixed to mono and converted to 22 050 Hz a
// block at a time. Reports how many times faster than real time the file is read and how much
// the process's peak memory grew while reading it (it must not grow with the file's length).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_file.h"

namespace tarvolin {
namespace {

long peakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A music-like file: a beat on a bass tone with a bright hiss, written a second at a time.
std::string writeTrack(int minutes, int rate, int channels) {
    const std::string path = "/tmp/tarvolin-bench-" + std::to_string(::getpid()) + "-" +
                             std::to_string(minutes) + "-" + std::to_string(rate) + ".wav";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr)
        return {};
    std::vector<short> second(static_cast<std::size_t>(rate * channels));
    std::uint32_t noise = 1;
    for (int s = 0; s < minutes * 60; ++s) {
        for (int i = 0; i < rate; ++i) {
            const double t = static_cast<double>(i % (rate / 2)) / rate;  // 120 BPM
            noise = noise * 1664525u + 1013904223u;
            const double v = 16000.0 * std::exp(-t * 12.0) * std::sin(2 * M_PI * 55.0 * t) +
                             1500.0 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
            for (int c = 0; c < channels; ++c)
                second[static_cast<std::size_t>(i * channels + c)] = static_cast<short>(v);
        }
        sf_writef_short(f, second.data(), rate);
    }
    sf_close(f);
    return path;
}

void readWholeStream(benchmark::State& st, int rate, int channels) {
    const int minutes = static_cast<int>(st.range(0));
    const std::string path = writeTrack(minutes, rate, channels);
    if (path.empty()) {
        st.SkipWithError("cannot write the track");
        return;
    }
    const long before = peakKiB();
    std::vector<std::int16_t> block(8192);
    std::int64_t samples = 0;
    for (auto _ : st) {
        std::string error;
        std::unique_ptr<AudioFileStream> stream = OpenAudioFile(path, error);
        if (!stream) {
            st.SkipWithError(error.c_str());
            break;
        }
        std::size_t got;
        while ((got = stream->read(block.data(), block.size())) > 0) {
            samples += static_cast<std::int64_t>(got);
            benchmark::DoNotOptimize(block.data());
        }
    }
    std::remove(path.c_str());
    const double audioSeconds = static_cast<double>(samples) / kAnalysisSampleRate;
    st.counters["x_real_time"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    st.counters["peak_growth_MiB"] = static_cast<double>(peakKiB() - before) / 1024.0;
}

// CD audio: 44.1 kHz stereo, converted to the analysis rate.
void BM_StreamCdAudio(benchmark::State& st) {
    readWholeStream(st, 44100, 2);
}
BENCHMARK(BM_StreamCdAudio)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Already at the analysis rate: copied through, no conversion.
void BM_StreamNativeAudio(benchmark::State& st) {
    readWholeStream(st, kAnalysisSampleRate, 1);
}
BENCHMARK(BM_StreamNativeAudio)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarvolin
