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
//
// BM_ClickTrack_* play a click track instead (128 BPM for 32 s, kicks exactly a beat apart in
// the stream's samples) through the program's own cycle: a Show over the machine's sound
// devices with one Beat Detection II, its engine's cycle called by the program's periodic timer,
// which in low-latency analysis leans the cycle's phase onto the kicks. After 6 s of locking in
// they report onset -> cycle and onset -> pulse as above, the onset -> arrival of the kick's
// first loud samples at the capture (arrival_*: the sound server's delivery, the floor of all
// of it), the spread of the capture's deliveries (delivery_jitter_p99_ms: how far the times
// between deliveries stray from their mean), and of the cycles the interval range, the jitter
// against their own deadlines, the frames not sent and the deadlines moved.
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
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_analysis.h"
#include "audio/wave_capture.h"
#include "engine/cycle_statistics.h"
#include "engine/show.h"
#include "persistence/config_file.h"
#include "platform/adapters/alsa_sound.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/pulse_sound.h"
#include "platform/clock.h"
#include "platform/periodic_timer.h"
#include "platform/thread_scheduling.h"
#include "support/scratch_folder.h"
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

// A click track: a kick every `beat` samples of the stream, the first at sample `beat`.
struct KickTrack {
    std::int64_t beat = 0;  // 0: silence
    // Fills `out` with the track's samples from stream index `from`; true when a kick starts in
    // them, its index then in `start`.
    bool fill(std::int16_t* out, int n, std::int64_t from, std::int64_t& start) const {
        bool starts = false;
        for (int i = 0; i < n; ++i) {
            const std::int64_t at = from + i;
            const std::int64_t into = beat > 0 && at >= beat ? at % beat : kClickSamples;
            if (into == 0) {
                starts = true;
                start = at;
            }
            out[i] = into < kClickSamples ? kick()[static_cast<std::size_t>(into)] : 0;
        }
        return starts;
    }
};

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
    void setCaptureLowLatency(bool on) override { devices_.setCaptureLowLatency(on); }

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
    // The 99th percentile of how far the times between deliveries stray from their mean, in ms.
    // After the capture stopped.
    double deliveryJitterP99Ms() const {
        const int n = std::min(arrivals_.load(), kKept);
        if (n < 3)
            return 0.0;
        const double mean = static_cast<double>(times_[n - 1] - times_[0]) / (n - 1);
        std::vector<double> off;
        for (int i = 1; i < n; ++i)
            off.push_back(std::abs(static_cast<double>(times_[i] - times_[i - 1]) - mean) / 1e6);
        std::sort(off.begin(), off.end());
        return off[off.size() * 99 / 100];
    }
    // When each kick's first loud sample reached the capture (after 100 ms of quiet). After
    // the capture stopped.
    std::vector<std::int64_t> kickArrivals() const {
        return {kicks_.begin(), kicks_.begin() + std::min(kickCount_.load(), kKept)};
    }

private:
    static constexpr int kKept = 20000;

    void onSamples(const std::int16_t* samples, int count) override {
        const std::int64_t now = monotonicNs();
        const std::int64_t from = countFrom_.load();
        if (from != 0 && now >= from) {
            if (now - previous_ > 1'000'000) {
                const int n = arrivals_.fetch_add(1);
                if (n == 0)
                    firstArrival_.store(now);
                if (n < kKept)
                    times_[static_cast<std::size_t>(n)] = now;
                lastArrival_.store(now);
            }
            samples_.fetch_add(count);
            for (int i = 0; i < count; ++i) {
                if (std::abs(samples[i]) < kLoud) {
                    ++quiet_;
                    continue;
                }
                if (quiet_ >= kCaptureRate / 10 && kickCount_.load() < kKept)
                    kicks_[static_cast<std::size_t>(kickCount_.fetch_add(1))] = now;
                quiet_ = 0;
            }
        }
        previous_ = now;
        sink_->onSamples(samples, count);
    }

    static constexpr int kLoud = 3000;
    std::vector<std::int64_t> times_ = std::vector<std::int64_t>(kKept);
    std::vector<std::int64_t> kicks_ = std::vector<std::int64_t>(kKept);
    std::atomic<int> kickCount_{0};
    int quiet_ = 0;  // capture thread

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

// The median, 99th percentile and largest of `values` as counters `name`_median`unit`, _p99 and
// _max.
void reportSpread(benchmark::State& state, const std::string& name, std::vector<double> values,
                  const std::string& unit = "") {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[name + "_median" + unit] = values[values.size() / 2];
    state.counters[name + "_p99" + unit] =
        values[std::min(values.size() - 1, values.size() * 99 / 100)];
    state.counters[name + "_max" + unit] = values.back();
}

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
    reportSpread(state, "cycle", seen, "_ms");
    reportSpread(state, "pulse", pulsed, "_ms");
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

// The monitor to record from: the default source when it is a monitor, else the first monitor.
// Its index among pulseSources(), or -1 when there is none; with `name`, its name there too.
int monitorInput(std::string* name = nullptr) {
    std::string defaultSource;
    const auto sources = pulseSources(&defaultSource);
    int input = -1;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].monitor && (input < 0 || sources[i].name == defaultSource))
            input = static_cast<int>(i);
    if (name && input >= 0)
        *name = sources[static_cast<std::size_t>(input)].name;
    return input;
}

// Whether a sound server answers; when not, `state` is stopped with the reason.
bool soundServerFor(benchmark::State& state) {
    if (pulseServerAvailable())
        return true;
    state.SkipWithError("no sound server");
    return false;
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
    // From now on a kick every `beatSamples` of the stream; each onset is the moment the pipe
    // took the piece holding the kick's first sample. Before start().
    void playTrack(std::int64_t beatSamples) { track_.beat = beatSamples; }
    // After the destructor's stop or while nothing is written: the kicks' onsets so far.
    std::vector<std::int64_t> trackOnsets() const {
        return {onsets_.begin(), onsets_.begin() + onsetCount_.load()};
    }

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
            if (track_.beat > 0) {
                std::int64_t start = 0;
                const bool kicks = track_.fill(piece, n, written, start);
                const ssize_t done = write(fd_, piece, static_cast<std::size_t>(n) * 2);
                if (kicks && onsetCount_.load() < static_cast<int>(onsets_.size()))
                    onsets_[static_cast<std::size_t>(onsetCount_.fetch_add(1))] = monotonicNs();
                if (done > 0)
                    written += done / 2;
                continue;
            }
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
    KickTrack track_;
    std::vector<std::int64_t> onsets_ = std::vector<std::int64_t>(1000);
    std::atomic<int> onsetCount_{0};
};

void BM_ClickToAnalysis_PipeSource(benchmark::State& state) {
    if (!soundServerFor(state))
        return;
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
    // A kick every `beatSamples` of the stream instead of armed clicks; each onset is timed as
    // an armed click's. Before start().
    void playTrack(std::int64_t beatSamples) { track_.beat = beatSamples; }
    std::vector<std::int64_t> trackOnsets() const {
        return {onsets_.begin(), onsets_.begin() + onsetCount_.load()};
    }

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
            if (track_.beat > 0) {
                std::int64_t start = 0;
                if (track_.fill(piece, n, written_ / 2, start)) {
                    clickIndex_ = start * 2;
                    clickWrittenNs_ = monotonicNs();
                    askTiming = true;
                }
                pa_stream_write(stream, piece, static_cast<std::size_t>(n) * 2, nullptr, 0,
                                PA_SEEK_RELATIVE);
                written_ += n * 2;
                samples -= static_cast<std::size_t>(n);
                continue;
            }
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
            if (track_.beat > 0 && onsetCount_.load() < static_cast<int>(onsets_.size()))
                onsets_[static_cast<std::size_t>(onsetCount_.fetch_add(1))] = mixed;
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
    KickTrack track_;
    std::vector<std::int64_t> onsets_ = std::vector<std::int64_t>(1000);
    std::atomic<int> onsetCount_{0};
};

void BM_ClickToAnalysis_SinkMonitor(benchmark::State& state) {
    if (!soundServerFor(state))
        return;
    TimedSoundDevices devices;
    WaveCapture capture(devices);
    const int input = monitorInput();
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

// ---- a click track through the program's cycle ------------------------------------------

constexpr double kTrackBpm = 128.0;
constexpr int kTrackSeconds = 32;
constexpr int kLockSeconds = 6;
const std::int64_t kTrackBeatSamples = std::llround(60.0 / kTrackBpm * kCaptureRate);

// What the cycle left of itself, recorded on the cycle thread into fixed room.
struct CycleRecord {
    std::int64_t startNs = 0;
    float level = 0;
    bool pulse = false;
};

// Plays the track already running into the server through a show recording from `input`.
// `onsets` gives the kicks' onsets once the track is over.
void measureTrack(benchmark::State& state, TimedSoundDevices& devices, int input,
                  const std::function<std::vector<std::int64_t>()>& onsets) {
    const bool lowLatency = state.range(0) != 0;
    const bench::ScratchFolder folder("tarvolin-track");
    if (!folder.madeFor(state))
        return;
    ShowDevices parts;
    parts.sound = &devices;
    auto show = std::make_unique<Show>(realClock(), folder.path(), parts);
    show->useConfig(ConfigData{});
    show->applyAnalysisConfig();
    show->chooseOutputMode(20.0);
    CycleStatistics statistics;
    show->environment().statistics = &statistics;
    {
        auto table = show->table().lock();
        AddSymptom(*table, 0, kBeatDetection2Kind);
    }
    WaveCapture& capture = *show->capture();
    capture.setLowLatency(lowLatency);
    if (capture.StartRecord(0, input) != 0) {
        state.SkipWithError("cannot record from the sound server");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first capture is slow
    devices.startCounting();
    std::vector<CycleRecord> records(static_cast<std::size_t>(kTrackSeconds * 60));
    std::atomic<std::size_t> recorded{0};
    Engine& engine = show->engine();
    PeriodicTimer timer;
    timer.setThreadName("cycle");
    for (auto _ : state) {
        timer.startSteered(kPeriodMs, [&](std::int64_t dueNs) {
            const std::int64_t shift = engine.tick(dueNs);
            const std::size_t n = recorded.load(std::memory_order_relaxed);
            if (n < records.size()) {
                CycleRecord& r = records[n];
                r.startNs = show->state().tCycleStart;  // the real clock counts CLOCK_MONOTONIC ns
                r.level = show->analysis().gain().rawLevel;
                // The cycle's table, as it took it over this cycle.
                r.pulse = show->table().cycleData().entry(1).output() >= 255.0f;
                recorded.store(n + 1, std::memory_order_release);
            }
            return shift;
        });
        std::this_thread::sleep_for(std::chrono::seconds(kTrackSeconds));
        timer.stop();
    }
    capture.Stop();
    const std::int64_t lockedFrom = records.front().startNs + kLockSeconds * 1'000'000'000LL;
    const std::size_t count = recorded.load();
    std::vector<double> seen, pulsed, arrived;
    const std::vector<std::int64_t> arrivals = devices.kickArrivals();
    for (std::int64_t onset : onsets()) {
        if (onset < lockedFrom)
            continue;
        for (std::int64_t a : arrivals)
            if (a >= onset && a - onset < 100'000'000) {
                arrived.push_back(static_cast<double>(a - onset) / 1e6);
                break;
            }
        bool heard = false;
        for (std::size_t i = 1; i < count; ++i) {
            const CycleRecord& r = records[i];
            if (r.startNs < onset)
                continue;
            if (r.startNs - onset > 200'000'000)
                break;
            if (!heard && r.level >= kHeardLevel) {
                heard = true;
                seen.push_back(static_cast<double>(r.startNs - onset) / 1e6);
            }
            if (r.pulse && !records[i - 1].pulse) {
                pulsed.push_back(static_cast<double>(r.startNs - onset) / 1e6);
                break;
            }
        }
    }
    if (seen.empty()) {
        state.SkipWithError("no kick was heard");
        return;
    }
    reportSpread(state, "cycle", seen, "_ms");
    reportSpread(state, "pulse", pulsed, "_ms");
    reportSpread(state, "arrival", arrived, "_ms");
    state.counters["kicks"] = static_cast<double>(seen.size());
    state.counters["pulses"] = static_cast<double>(pulsed.size());
    state.counters["capture_period_ms"] = devices.meanPeriodMs();
    state.counters["capture_period_samples"] = devices.meanSamplesPerArrival();
    state.counters["delivery_jitter_p99_ms"] = devices.deliveryJitterP99Ms();
    state.counters["interval_min_ms"] = statistics.interval.minMs();
    state.counters["interval_max_ms"] = statistics.interval.maxMs();
    state.counters["jitter_p99_ms"] = statistics.jitter.percentileMs(0.99);
    state.counters["jitter_max_ms"] = statistics.jitter.maxMs();
    state.counters["not_sent"] = static_cast<double>(statistics.unsent.load());
    state.counters["cycles"] = static_cast<double>(statistics.cycles.load());
    state.counters["deadlines_moved"] = static_cast<double>(statistics.leanedCycles.load());
    state.counters["real_time"] = timer.realTime() ? 1 : 0;
}

void BM_ClickTrack_PipeSource(benchmark::State& state) {
    if (!soundServerFor(state))
        return;
    auto feeder = std::make_unique<PipeSourceFeeder>();
    feeder->playTrack(kTrackBeatSamples);
    if (!feeder->start()) {
        state.SkipWithError("cannot load a pipe source into the sound server");
        return;
    }
    TimedSoundDevices devices;
    const int input = inputNamed(PipeSourceFeeder::kSourceName);
    if (input < 0) {
        state.SkipWithError("cannot find the pipe source");
        return;
    }
    measureTrack(state, devices, input, [&] { return feeder->trackOnsets(); });
}
BENCHMARK(BM_ClickTrack_PipeSource)
    ->ArgName("low_latency")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_ClickTrack_SinkMonitor(benchmark::State& state) {
    if (!soundServerFor(state))
        return;
    const int input = monitorInput();
    if (input < 0) {
        state.SkipWithError("no monitor of the sound server");
        return;
    }
    SinkClickPlayer player;
    player.playTrack(kTrackBeatSamples);
    if (!player.start()) {
        state.SkipWithError("cannot play into the sound server");
        return;
    }
    TimedSoundDevices devices;
    measureTrack(state, devices, input, [&] { return player.trackOnsets(); });
}
BENCHMARK(BM_ClickTrack_SinkMonitor)
    ->ArgName("low_latency")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---- the capture's own delivery and scheduling ----------------------------------------------

// How each way of recording from the sound server delivers with the 128-sample periods the
// program asks for: the gaps between arrivals (median, p99), the samples per arrival (median,
// max) and the time from a click's onset to the arrival of its first loud sample (median, p99),
// over 50 clicks. alsa: 0 the program's own stream (libpulse), 1 ALSA through the sound server's
// plugin; monitor: 0 from the pipe source (fed in 1 ms pieces), 1 from the default sink's
// monitor, timed from when the sink mixed the click (a sink renders in steps, as a card records
// in periods); capture_rt: 1 the capture thread in real time as the program's (where this
// process may), 0 kept at normal priority. Run it with the cores it may use busy to see what a
// late capture thread costs. fragment: the samples per fragment the stream asks the server for
// (on PipeWire a small one lowers the whole graph's quantum: watch `pw-top` meanwhile);
// granted_fragment is what the server granted.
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

void BM_CaptureDelivery(benchmark::State& state) {
    if (!soundServerFor(state))
        return;
    PipeSourceFeeder feeder;
    SinkClickPlayer player;
    const bool fromMonitor = state.range(1) != 0;
    std::string source = PipeSourceFeeder::kSourceName;
    if (fromMonitor)
        monitorInput(&source);
    if (fromMonitor ? !player.start() : !feeder.start()) {
        state.SkipWithError("cannot put clicks into the sound server");
        return;
    }
    ClickSource& clicks = fromMonitor ? static_cast<ClickSource&>(player) : feeder;
    DeliveryTimer timer;
    PulseCapture pulse;
    AlsaCapture alsa;
    const bool viaAlsa = state.range(0) != 0;
    pulse.setFragmentSamples(static_cast<int>(state.range(3)));
    const std::string error =
        viaAlsa ? alsa.start("pulse:" + source, &timer) : pulse.start(source, &timer);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int demoted = state.range(2) == 0 ? demoteThreadsAt(kCaptureRealtimePriority) : 0;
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
    const int granted = pulse.grantedFragmentSamples();
    pulse.stop();
    alsa.stop();
    reportSpread(state, "gap_ms", timer.gaps());
    reportSpread(state, "samples", timer.sizes());
    reportSpread(state, "delivery_ms", delays);
    state.counters["capture_realtime"] = scheduling.realTime() && demoted == 0 ? 1 : 0;
    state.counters["heard"] = static_cast<double>(delays.size());
    if (!viaAlsa)
        state.counters["granted_fragment"] = granted;
}
BENCHMARK(BM_CaptureDelivery)
    ->ArgNames({"alsa", "monitor", "capture_rt", "fragment"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}, {kLowLatencyFragmentSamples}})
    ->ArgsProduct({{0}, {0, 1}, {1}, {kCapturePeriodSamples, kBlockFragmentSamples, 512}})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

// Onset to cycle from the pipe source as the program runs: the cycle (this thread) in real time
// as the program's, and the capture thread in real time (capture_rt 1) or kept at normal
// priority (0), default and low-latency analysis. Run it with every core it may use busy (e.g.
// stress-ng on the same cores) to see what a late capture thread costs.
void BM_ClickToAnalysis_CaptureScheduling(benchmark::State& state) {
    if (!soundServerFor(state))
        return;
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
