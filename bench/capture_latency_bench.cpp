// How long a sound takes from entering the sound server to the first 20 ms cycle whose analysis
// shows it, through the program's own capture path (record stream, block assembly, the cycle's
// newest complete block and its analysis). Needs a running sound server (test.sh starts one; on a
// desktop its own server serves).
//
// Two ways of putting the click into the server, each timed from the moment the server has it:
// - PipeSource: the bench is the sound card. It loads a pipe source, feeds it in real time and
//   stamps the write of the click's first sample; the capture records from that source.
// - SinkMonitor: the click is played into the default sink and heard on the sink's monitor, as in
//   the latency test. A playback stream without pre-buffering is fed continuously, and the click
//   is timed from the first moment the server's read index is past it, i.e. when the sink has
//   mixed it: the wait in the playback buffer (buffer_wait_max_ms) is not counted.
// What remains is mostly the program's own design: a click is seen once the 512-sample block it
// falls into is complete (up to 23.2 ms) and the next cycle takes that block (up to 20 ms later);
// with the low-latency analysis (argument 1) once its 128-sample capture period has arrived and
// the next cycle takes the newest 512 samples. The click is a kick: a decaying 50 Hz sine.
// Each reports, over 50 clicks in milliseconds, the median, 99th percentile (the largest of 50)
// and maximum from the onset to the first cycle whose analysis shows it (cycle_*) and to the
// first cycle in which a Beat Detection II (disco) with its default settings pulses (pulse_*),
// and how often the capture delivered samples (capture_period_ms, capture_period_samples).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_analysis.h"
#include "audio/wave_capture.h"
#include "platform/adapters/alsa_sound.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/pulse_sound.h"
#include "platform/thread_scheduling.h"
#include "symptoms/beat_detectors.h"
#include "symptoms/evaluation_context.h"
#include "symptoms/symptom_slot.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

constexpr int kPeriodMs = 20;
constexpr SymptomType kBeatDetection2Kind = 1;  // "Beat Detection II (disco)"
constexpr std::int16_t kClickLevel = 20000;
constexpr int kClickSamples = kCaptureRate / 10;  // 100 ms
constexpr float kHeardLevel = 1000.0f;

// The click's samples: a kick of 100 ms, a 50 Hz sine decaying with a 50 ms time constant.
const std::vector<std::int16_t>& kick() {
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> k(kClickSamples);
        for (int i = 0; i < kClickSamples; ++i) {
            const double t = static_cast<double>(i) / kCaptureRate;
            k[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                kClickLevel * std::exp(-t / 0.05) * std::sin(2 * 3.141592653589793 * 50.0 * t));
        }
        return k;
    }();
    return samples;
}

// Fills `out` with the next `n` samples of a click of which `left` remain (0: silence).
void clickSamples(std::int16_t* out, int n, int& left) {
    const int loud = std::min(n, left);
    const std::int16_t* from = kick().data() + (kClickSamples - left);
    std::copy(from, from + loud, out);
    std::fill(out + loud, out + n, std::int16_t{0});
    left -= loud;
}

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleepUntilNs(std::int64_t ns) {
    timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// The machine's sound devices, with the capture's deliveries timed on their way to the capture
// object: how often the capture thread really brings samples (deliveries less than a millisecond
// apart are one period read in pieces).
class TimedSoundDevices final : public SoundDevices, private CaptureSink {
public:
    std::vector<std::string> cardNames() override { return devices_.cardNames(); }
    std::optional<std::vector<std::string>> recordInputs(int card) override {
        return devices_.recordInputs(card);
    }
    bool selectRecordInput(int card, int input) override {
        return devices_.selectRecordInput(card, input);
    }
    int currentRecordInput(int card) override { return devices_.currentRecordInput(card); }
    std::string openCapture(int card, CaptureSink* sink) override {
        sink_ = sink;
        return devices_.openCapture(card, this);
    }
    void closeCapture() override { devices_.closeCapture(); }
    bool captureFailed() override { return devices_.captureFailed(); }
    std::string captureError() override { return devices_.captureError(); }

    // Counts from now on. Any thread.
    void startCounting() { countFrom_.store(monotonicNs()); }
    // The mean time between arrivals since startCounting, in ms; 0 before two.
    double meanPeriodMs() const {
        const int n = arrivals_.load();
        return n < 2 ? 0.0
                     : static_cast<double>(lastArrival_.load() - firstArrival_.load()) / 1e6 /
                           (n - 1);
    }
    double meanSamplesPerArrival() const {
        const int n = arrivals_.load();
        return n == 0 ? 0.0 : static_cast<double>(samples_.load()) / n;
    }

private:
    void onSamples(const std::int16_t* samples, int count) override {
        const std::int64_t now = monotonicNs();
        const std::int64_t from = countFrom_.load();
        if (from != 0 && now >= from) {
            if (now - previous_ > 1'000'000) {
                if (arrivals_.fetch_add(1) == 0)
                    firstArrival_.store(now);
                lastArrival_.store(now);
            }
            samples_.fetch_add(count);
        }
        previous_ = now;
        sink_->onSamples(samples, count);
    }

    LinuxSoundDevices devices_;
    CaptureSink* sink_ = nullptr;
    std::int64_t previous_ = 0;  // capture thread
    std::atomic<std::int64_t> countFrom_{0};
    std::atomic<int> arrivals_{0};
    std::atomic<std::int64_t> samples_{0};
    std::atomic<std::int64_t> firstArrival_{0}, lastArrival_{0};
};

// Where the click comes from: `arm` asks for a click from `atNs` on (monotonic clock);
// `onsetNs` is 0 until the server has its first sample, then that moment.
class ClickSource {
public:
    virtual ~ClickSource() = default;
    virtual void arm(std::int64_t atNs) = 0;
    virtual std::int64_t onsetNs() const = 0;
};

// The cycle of the live program on the real clock: every 20 ms the newest complete block is
// analysed. Clicks come one at a time, each at a random point of the running cycle, so that the
// click's phase against the blocks and the cycle varies from click to click.
void measureClicks(benchmark::State& state, TimedSoundDevices& devices, WaveCapture& capture,
                   ClickSource& clicks) {
    capture.setLowLatency(state.range(0) != 0);
    devices.startCounting();
    AudioAnalysis analysis;
    SpectrumBins spectrum{};
    SpectrumBins previous{};
    AnalysisState levels;
    AudioBlock block;
    // The project's symptom: one Beat Detection II with its kind's defaults.
    auto table = std::make_unique<SymptomTableData>();
    AddSymptom(*table, 0, kBeatDetection2Kind);
    SymptomSlot& beat = table->entry(1);
    EvaluationContext context;
    context.analysis = &levels;
    context.spectrum = &spectrum;
    context.prevSpectrum = &previous;
    context.spectrumSnapshot = &previous;
    context.audioBlock = &block;
    context.periodMs = kPeriodMs;
    std::vector<double> seen, pulsed;
    std::mt19937 random(7);
    std::int64_t next = monotonicNs();
    bool pulse = false;
    auto cycle = [&] {
        next += kPeriodMs * 1'000'000L;
        sleepUntilNs(next);
        capture.copyCurrentBlock(block);
        analysis.PrepareAudioBlock(block.data(), spectrum);
        analysis.ComputeBandLevels(spectrum, levels);
        pulse = EvaluateBeatDetection2(beat, context) >= 255.0f;
        previous = spectrum;
        return analysis.gain().rawLevel;
    };
    int missed = 0;
    for (auto _ : state) {
        // Silence long enough for the last click to have left the block and the analysis, and
        // for the detector's pulse to end.
        int quiet = 0;
        for (int i = 0; i < 200 && quiet < 12; ++i)
            quiet = cycle() < kHeardLevel && !pulse ? quiet + 1 : 0;
        clicks.arm(monotonicNs() + static_cast<std::int64_t>(random() % 20'000) * 1000);
        // The first loud cycle after the click was asked for hears it: the silence before rules
        // out anything else. Its onset may be known only a moment later (the sink's read index
        // arrives on the client thread), so it is awaited after the cycles' times are taken.
        std::int64_t heardAt = 0, pulseAt = 0;
        for (int i = 0; i < 50 && (heardAt == 0 || pulseAt == 0); ++i) {
            const float level = cycle();
            if (heardAt == 0 && level >= kHeardLevel)
                heardAt = monotonicNs();
            if (pulseAt == 0 && pulse && heardAt != 0)
                pulseAt = monotonicNs();
            if (heardAt != 0 && pulseAt == 0 && i > 40)
                break;
        }
        std::int64_t onset = 0;
        for (int wait = 0; wait < 200 && (onset = clicks.onsetNs()) == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        next = monotonicNs();
        if (heardAt == 0 || onset == 0) {
            ++missed;
            continue;
        }
        seen.push_back(static_cast<double>(heardAt - onset) / 1e6);
        if (pulseAt != 0)
            pulsed.push_back(static_cast<double>(pulseAt - onset) / 1e6);
    }
    if (seen.empty()) {
        state.SkipWithError("no click was heard");
        return;
    }
    auto report = [&](const char* name, std::vector<double>& delays) {
        if (delays.empty())
            return;
        std::sort(delays.begin(), delays.end());
        const std::string prefix = name;
        state.counters[prefix + "_median_ms"] = delays[delays.size() / 2];
        state.counters[prefix + "_p99_ms"] =
            delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
        state.counters[prefix + "_max_ms"] = delays.back();
    };
    report("cycle", seen);
    report("pulse", pulsed);
    state.counters["heard"] = static_cast<double>(seen.size());
    state.counters["pulses"] = static_cast<double>(pulsed.size());
    state.counters["missed"] = missed;
    state.counters["capture_period_ms"] = devices.meanPeriodMs();
    state.counters["capture_period_samples"] = devices.meanSamplesPerArrival();
}

int inputNamed(const std::string& name) {
    const auto sources = pulseSources();
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// ---- the bench as sound card ---------------------------------------------------------------

// Loads a pipe source for the life of the object and feeds it from its own thread, in real
// time, in 1 ms pieces: silence, or the click when armed.
class PipeSourceFeeder final : public ClickSource {
public:
    static constexpr const char* kSourceName = "tarvolin_bench_pipe";
    static constexpr int kCardStandInPriority = 20;

    bool start() {
        char dir[] = "/tmp/tarvolin-bench-XXXXXX";
        if (!mkdtemp(dir))
            return false;
        dir_ = dir;
        fifo_ = dir_ + "/in";
        const std::string command =
            std::string("pactl load-module module-pipe-source source_name=") + kSourceName +
            " file=" + fifo_ + " format=s16le rate=22050 channels=1 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return false;
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, p) != nullptr;
        pclose(p);
        if (!read)
            return false;
        module_ = std::atoi(line);
        fd_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    ~PipeSourceFeeder() override {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
        if (module_ >= 0) {
            const std::string command =
                "pactl unload-module " + std::to_string(module_) + " 2>/dev/null";
            if (std::system(command.c_str()) != 0) {
            }
        }
        if (!fifo_.empty())
            unlink(fifo_.c_str());
        if (!dir_.empty())
            rmdir(dir_.c_str());
    }

    void arm(std::int64_t atNs) override {
        onset_.store(0);
        armAt_.store(atNs);
    }
    std::int64_t onsetNs() const override { return onset_.load(); }

private:
    void run() {
        // A sound card is not held up by a busy machine; its stand-in runs in real time where
        // this process may, above the sound server and the program.
        ThreadScheduling scheduling;
        RequestOwnRealtime(kCardStandInPriority, scheduling);
        constexpr int kPieceMs = 1;
        std::int16_t piece[kCaptureRate / 1000 * 4] = {};
        const std::int64_t t0 = monotonicNs();
        std::int64_t written = 0;
        int clickLeft = 0;
        for (std::int64_t tick = t0; !stop_.load(); tick += kPieceMs * 1'000'000L) {
            sleepUntilNs(tick);
            // Exactly the samples that are due by now, so the pipe never runs ahead of time.
            const std::int64_t due = (monotonicNs() - t0) * kCaptureRate / 1'000'000'000;
            int n = static_cast<int>(std::min<std::int64_t>(due - written, std::size(piece)));
            if (n <= 0)
                continue;
            const std::int64_t at = armAt_.load();
            const bool starts = clickLeft == 0 && at != 0 && monotonicNs() >= at;
            if (starts)
                armAt_.store(0);
            if (starts)
                clickLeft = kClickSamples;
            clickSamples(piece, n, clickLeft);
            const ssize_t done = write(fd_, piece, static_cast<std::size_t>(n) * 2);
            if (starts)
                onset_.store(monotonicNs());
            if (done > 0)
                written += done / 2;
        }
    }

    std::string dir_;
    std::string fifo_;
    int module_ = -1;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> armAt_{0};
    std::atomic<std::int64_t> onset_{0};
};

void BM_ClickToAnalysis_PipeSource(benchmark::State& state) {
    if (!pulseServerAvailable()) {
        state.SkipWithError("no sound server");
        return;
    }
    PipeSourceFeeder feeder;
    if (!feeder.start()) {
        state.SkipWithError("cannot load a pipe source into the sound server");
        return;
    }
    TimedSoundDevices devices;
    WaveCapture capture(devices);
    const int input = inputNamed(PipeSourceFeeder::kSourceName);
    if (input < 0 || capture.StartRecord(0, input) != 0) {
        state.SkipWithError("cannot record from the pipe source");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first capture is slow
    measureClicks(state, devices, capture, feeder);
    capture.Stop();
}
BENCHMARK(BM_ClickToAnalysis_PipeSource)
    ->ArgName("low_latency")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// ---- a click played into the default sink -------------------------------------------------

// A playback stream on its own client thread, fed continuously from the server's requests with
// silence or the click, so the click never waits for the stream to start. After the click's
// first sample was written the server's read index is fetched again and again: the first
// snapshot whose read index is past the click's first sample was taken just after the sink
// mixed it (the sink takes its data in steps of its own latency, so estimating from one snapshot
// would be off by up to one step). Each snapshot is a short round trip to the server.
class SinkClickPlayer final : public ClickSource {
public:
    bool start() {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return false;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "latency bench");
        pa_context_set_state_callback(context_, contextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0)
            return false;
        pa_threaded_mainloop_lock(loop_);
        while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
                pa_threaded_mainloop_unlock(loop_);
                return false;
            }
            pa_threaded_mainloop_wait(loop_);
        }
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(kCaptureRate),
                                          1};
        stream_ = pa_stream_new(context_, "clicks", &sampleFormat, nullptr);
        pa_stream_set_state_callback(stream_, streamState, this);
        pa_stream_set_write_callback(stream_, streamWrite, this);
        // A short buffer keeps the sink's own latency (and so its mixing steps) small; no
        // pre-buffering, so the stream plays from the first request on. The wait in this buffer
        // is measured, not counted, so a few tens of milliseconds are safe against underruns.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(30'000, &sampleFormat));
        attr.prebuf = 0;
        attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(5'000, &sampleFormat));
        attr.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        bool ok = pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0;
        while (ok && pa_stream_get_state(stream_) != PA_STREAM_READY) {
            ok = PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
            if (ok)
                pa_threaded_mainloop_wait(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    ~SinkClickPlayer() override {
        if (loop_)
            pa_threaded_mainloop_stop(loop_);
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_)
            pa_threaded_mainloop_free(loop_);
    }

    void arm(std::int64_t atNs) override {
        onset_.store(0);
        armAt_.store(atNs);
    }
    std::int64_t onsetNs() const override { return onset_.load(); }
    // The longest time a click waited in the playback buffer before the sink mixed it.
    double longestBufferWaitMs() const { return longestWaitMs_.load(); }

private:
    static void contextState(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<SinkClickPlayer*>(self)->loop_, 0);
    }
    static void streamState(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<SinkClickPlayer*>(self)->loop_, 0);
    }
    static void streamWrite(pa_stream* stream, std::size_t bytes, void* self) {
        static_cast<SinkClickPlayer*>(self)->write(stream, bytes);
    }
    static void timingUpdated(pa_stream* stream, int success, void* self) {
        static_cast<SinkClickPlayer*>(self)->timed(stream, success);
    }

    // Client thread.
    void write(pa_stream* stream, std::size_t bytes) {
        std::int16_t piece[1024];
        std::size_t samples = bytes / 2;
        bool askTiming = false;
        while (samples > 0) {
            const int n = static_cast<int>(std::min<std::size_t>(samples, std::size(piece)));
            const std::int64_t at = armAt_.load();
            if (clickLeft_ == 0 && at != 0 && monotonicNs() >= at) {
                armAt_.store(0);
                clickLeft_ = kClickSamples;
                clickIndex_ = written_;
                clickWrittenNs_ = monotonicNs();
                askTiming = true;
            }
            clickSamples(piece, n, clickLeft_);
            pa_stream_write(stream, piece, static_cast<std::size_t>(n) * 2, nullptr, 0,
                            PA_SEEK_RELATIVE);
            written_ += n * 2;
            samples -= static_cast<std::size_t>(n);
        }
        if (askTiming)
            pa_operation_unref(pa_stream_update_timing_info(stream, timingUpdated, this));
    }

    // Client thread: a timing snapshot asked for after the click was written.
    void timed(pa_stream* stream, int success) {
        const pa_timing_info* info = success ? pa_stream_get_timing_info(stream) : nullptr;
        if (info && !info->read_index_corrupt && info->read_index > clickIndex_) {
            timespec real{};
            clock_gettime(CLOCK_REALTIME, &real);
            const std::int64_t realNow =
                static_cast<std::int64_t>(real.tv_sec) * 1'000'000'000 + real.tv_nsec;
            const std::int64_t taken =
                static_cast<std::int64_t>(info->timestamp.tv_sec) * 1'000'000'000 +
                static_cast<std::int64_t>(info->timestamp.tv_usec) * 1000;
            const std::int64_t mixed = monotonicNs() - (realNow - taken);
            longestWaitMs_.store(std::max(longestWaitMs_.load(),
                                          static_cast<double>(mixed - clickWrittenNs_) / 1e6));
            onset_.store(mixed);
            return;
        }
        if (monotonicNs() - clickWrittenNs_ < 1'000'000'000)
            pa_operation_unref(pa_stream_update_timing_info(stream, timingUpdated, this));
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    int clickLeft_ = 0;                // client thread
    std::int64_t written_ = 0;         // bytes, client thread
    std::int64_t clickIndex_ = 0;      // client thread
    std::int64_t clickWrittenNs_ = 0;  // client thread
    std::atomic<double> longestWaitMs_{0.0};
    std::atomic<std::int64_t> armAt_{0};
    std::atomic<std::int64_t> onset_{0};
};

void BM_ClickToAnalysis_SinkMonitor(benchmark::State& state) {
    if (!pulseServerAvailable()) {
        state.SkipWithError("no sound server");
        return;
    }
    TimedSoundDevices devices;
    WaveCapture capture(devices);
    std::string defaultSource;
    const auto sources = pulseSources(&defaultSource);
    int input = -1;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].monitor && (input < 0 || sources[i].name == defaultSource))
            input = static_cast<int>(i);
    if (input < 0 || capture.StartRecord(0, input) != 0) {
        state.SkipWithError("cannot record from a monitor of the sound server");
        return;
    }
    SinkClickPlayer player;
    if (!player.start()) {
        state.SkipWithError("cannot play into the sound server");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first capture is slow
    measureClicks(state, devices, capture, player);
    capture.Stop();
    state.counters["buffer_wait_max_ms"] = player.longestBufferWaitMs();
}
BENCHMARK(BM_ClickToAnalysis_SinkMonitor)
    ->ArgName("low_latency")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// ---- the capture's own delivery and scheduling ----------------------------------------------

// How each way of recording from the sound server delivers with the 128-sample periods the
// program asks for: the gaps between arrivals (median, p99), the samples per arrival (median,
// max) and the time from a click's onset to the arrival of its first loud sample (median, p99),
// over 50 clicks. alsa: 0 the program's own stream (libpulse), 1 ALSA through the sound server's
// plugin; monitor: 0 from the pipe source (fed in 1 ms pieces), 1 from the default sink's
// monitor, timed from when the sink mixed the click (a sink renders in steps, as a card records
// in periods). The capture thread runs as the program's does (real time where this process may).
class DeliveryTimer final : public CaptureSink {
public:
    static constexpr int kMaxArrivals = 20000;

    void onSamples(const std::int16_t* samples, int count) override {
        const std::int64_t now = monotonicNs();
        if (now - previous_ > 1'000'000) {
            const int n = arrivals_.load(std::memory_order_relaxed);
            if (n < kMaxArrivals && counting_.load(std::memory_order_acquire)) {
                gaps_[static_cast<std::size_t>(n)] = static_cast<double>(now - arrivalAt_) / 1e6;
                sizes_[static_cast<std::size_t>(n)] = arrivalSamples_;
                arrivals_.store(n + 1, std::memory_order_release);
            }
            arrivalAt_ = now;
            arrivalSamples_ = 0;
        }
        previous_ = now;
        arrivalSamples_ += count;
        if (armed_.load(std::memory_order_acquire) && heardAt_.load() == 0) {
            for (int i = 0; i < count; ++i) {
                if (std::abs(static_cast<int>(samples[i])) >= 1000) {
                    heardAt_.store(now);
                    break;
                }
            }
        }
    }
    void arm() {
        heardAt_.store(0);
        armed_.store(true, std::memory_order_release);
    }
    void disarm() { armed_.store(false, std::memory_order_release); }
    std::int64_t heardAt() const { return heardAt_.load(); }
    void startCounting() { counting_.store(true, std::memory_order_release); }
    void stopCounting() { counting_.store(false, std::memory_order_release); }
    // The gaps and sizes of the arrivals counted (the first is measured from before counting).
    std::vector<double> gaps() const { return {gaps_.begin() + 1, gaps_.begin() + count()}; }
    std::vector<double> sizes() const { return {sizes_.begin() + 1, sizes_.begin() + count()}; }

private:
    int count() const { return std::max(1, arrivals_.load(std::memory_order_acquire)); }

    std::int64_t previous_ = 0, arrivalAt_ = 0;  // capture thread
    int arrivalSamples_ = 0;                     // capture thread
    std::array<double, kMaxArrivals> gaps_{};
    std::array<double, kMaxArrivals> sizes_{};
    std::atomic<int> arrivals_{0};
    std::atomic<bool> counting_{false};
    std::atomic<bool> armed_{false};
    std::atomic<std::int64_t> heardAt_{0};
};

// The median and 99th percentile of `values` as counters `prefix`_median and _p99 (and _max).
void reportSpread(benchmark::State& state, const std::string& prefix, std::vector<double> values) {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[prefix + "_median"] = values[values.size() / 2];
    state.counters[prefix + "_p99"] = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    state.counters[prefix + "_max"] = values.back();
}

void BM_CaptureDelivery(benchmark::State& state) {
    if (!pulseServerAvailable()) {
        state.SkipWithError("no sound server");
        return;
    }
    PipeSourceFeeder feeder;
    SinkClickPlayer player;
    const bool fromMonitor = state.range(1) != 0;
    std::string source = PipeSourceFeeder::kSourceName;
    if (fromMonitor) {
        std::string defaultSource;
        for (const PulseSource& s : pulseSources(&defaultSource))
            if (s.monitor && (source == PipeSourceFeeder::kSourceName || s.name == defaultSource))
                source = s.name;
    }
    if (fromMonitor ? !player.start() : !feeder.start()) {
        state.SkipWithError("cannot put clicks into the sound server");
        return;
    }
    ClickSource& clicks = fromMonitor ? static_cast<ClickSource&>(player) : feeder;
    DeliveryTimer timer;
    PulseCapture pulse;
    AlsaCapture alsa;
    const bool viaAlsa = state.range(0) != 0;
    const std::string error =
        viaAlsa ? alsa.start("pulse:" + source, &timer) : pulse.start(source, &timer);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first capture is slow
    timer.startCounting();
    std::vector<double> delays;
    std::mt19937 random(7);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 20));
        timer.arm();
        clicks.arm(monotonicNs());
        std::int64_t heard = 0, onset = 0;
        for (int wait = 0; wait < 500 && ((heard = timer.heardAt()) == 0 || onset == 0); ++wait) {
            onset = clicks.onsetNs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        timer.disarm();
        if (heard != 0 && onset != 0)
            delays.push_back(static_cast<double>(heard - onset) / 1e6);
    }
    timer.stopCounting();
    const ThreadScheduling scheduling = viaAlsa ? alsa.scheduling() : pulse.scheduling();
    pulse.stop();
    alsa.stop();
    reportSpread(state, "gap_ms", timer.gaps());
    reportSpread(state, "samples", timer.sizes());
    reportSpread(state, "delivery_ms", delays);
    state.counters["capture_realtime"] = scheduling.realTime() ? 1 : 0;
    state.counters["heard"] = static_cast<double>(delays.size());
}
BENCHMARK(BM_CaptureDelivery)
    ->ArgNames({"alsa", "monitor"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// Puts this process's threads at real-time priority `priority` back to normal scheduling;
// returns how many there were.
int demoteThreadsAt(int priority) {
    int demoted = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const pid_t tid = std::atoi(task.path().filename().c_str());
        sched_param param{};
        if (sched_getscheduler(tid) == SCHED_FIFO && sched_getparam(tid, &param) == 0 &&
            param.sched_priority == priority) {
            param.sched_priority = 0;
            demoted += sched_setscheduler(tid, SCHED_OTHER, &param) == 0 ? 1 : 0;
        }
    }
    return demoted;
}

// Onset to cycle from the pipe source as the program runs: the cycle (this thread) in real time
// as the program's, and the capture thread in real time (capture_rt 1) or kept at normal
// priority (0), default and low-latency analysis. Run it with every core it may use busy (e.g.
// stress-ng on the same cores) to see what a late capture thread costs.
void BM_ClickToAnalysis_CaptureScheduling(benchmark::State& state) {
    if (!pulseServerAvailable()) {
        state.SkipWithError("no sound server");
        return;
    }
    ThreadScheduling cycleScheduling;
    RequestOwnRealtime(kCycleRealtimePriority, cycleScheduling);
    if (!cycleScheduling.realTime()) {
        state.SkipWithError("the cycle cannot get real time here (root or RLIMIT_RTPRIO)");
        return;
    }
    PipeSourceFeeder feeder;
    const bool fed = feeder.start();  // before the devices list the server's sources
    TimedSoundDevices devices;
    WaveCapture capture(devices);
    const int input = fed ? inputNamed(PipeSourceFeeder::kSourceName) : -1;
    if (input < 0 || capture.StartRecord(0, input) != 0) {
        state.SkipWithError("cannot record from a pipe source");
    } else {
        const int demoted = state.range(1) == 0 ? demoteThreadsAt(kCaptureRealtimePriority) : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first capture is slow
        measureClicks(state, devices, capture, feeder);
        state.counters["capture_threads_demoted"] = demoted;
        capture.Stop();
    }
    sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
}
BENCHMARK(BM_ClickToAnalysis_CaptureScheduling)
    ->ArgNames({"low_latency", "capture_rt"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvolin
