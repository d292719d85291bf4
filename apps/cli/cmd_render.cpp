// tarvolin-cli render: the whole processing cycle on an audio file in simulated time, as fast as
// the machine allows. Cycle k runs with the manual clock at k x period ms and analyses the newest
// complete 512-sample block of the file at that time (in low-latency analysis at the deadline the
// live timer would give it, leaning onto the beat), so the same project and file always give
// the same frames and analysis, byte for byte.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/analysed_samples.h"
#include "audio/audio_analysis.h"
#include "cli_analysis_csv.h"
#include "cli_args.h"
#include "cli_dmx_options.h"
#include "cli_network_options.h"
#include "cli_stage_frames.h"
#include "commands.h"
#include "dmx/network_output.h"
#include "engine/engine_state.h"
#include "engine/processing_tick.h"
#include "engine/production_stages.h"
#include "engine/program_directory.h"
#include "engine/show.h"
#include "persistence/config_file.h"
#include "persistence/project_file.h"
#include "persistence/safe_file_writer.h"
#include "persistence/settings_file.h"
#include "platform/audio_file.h"
#include "platform/clock.h"
#include "platform/manual_clock.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_table.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin::cli {

namespace {

constexpr const char* kRenderUsage =
    "usage: tarvolin-cli render --project SHOW.tvl --audio FILE [--period 20|30]\n"
    "                           [--config config.dat] [--frames FRAMES.csv]\n"
    "                           [--analysis ANALYSIS.csv] [--stage-frames DIR [--every N]]\n"
    "                           [--progress] [DMX options]\n"
    "\n"
    "Runs the processing cycle on FILE in simulated time: cycle k at k x period ms analyses the\n"
    "newest complete 512-sample block of the file at 22 050 Hz, until the end of the audio.\n"
    "\n"
    "  --project FILE    the show (.tvl)\n"
    "  --audio FILE      WAV, FLAC, Ogg Vorbis, MP3, ... (mixed to mono, converted to 22 050 Hz)\n"
    "  --period 20|30    cycle period in ms: 20 sends 256 channels, 30 sends 380 (default 20)\n"
    "  --config FILE     machine settings (default: those of a missing config.dat)\n"
    "  --frames FILE     write cycle,t_ms,ch1,...,ch512: the frame sent in each cycle\n"
    "  --analysis FILE   write the analysis, BPM III and each symptom's output per cycle\n"
    "  --stage-frames DIR\n"
    "                    write DIR/stage-NNNNNN.png, the Stage View's picture of the frame\n"
    "                    sent in cycle NNNNNN, with the fixture places and library roles the\n"
    "                    settings file keeps for the project (needs no display)\n"
    "  --every N         a stage picture every N cycles, from cycle 0 (default 1)\n"
    "  --low-latency     analyse the newest 512 samples of the 128-sample capture periods\n"
    "                    delivered by each cycle's time instead of the newest complete block,\n"
    "                    and lean the cycles onto the kicks as the live program does: each\n"
    "                    deadline moves by at most 2.5 % of the period, t_ms is then given\n"
    "                    to the us\n"
    "  --progress        show a progress bar (the default when standard error is a terminal)\n";

constexpr int kSampleRate = kAnalysisSampleRate;

// The file's samples as the capture would hold them at the simulated time of each cycle. The file
// is read as the cycles need it and what they no longer need is dropped, so a render of any
// length takes the same memory.
class FileBlockSource final : public AudioBlockSource {
public:
    FileBlockSource(AudioFileStream& stream, bool lowLatency)
        : stream_(stream), lowLatency_(lowLatency) {}

    // Reads ahead to the simulated time `tNs` of the next cycle; false when the audio ends
    // before it (the render is over then). Times come in order.
    bool setTime(std::int64_t tNs) {
        tNs_ = tNs;
        // The cycle runs while its time is not past the end of the audio: t x 22050 samples
        // (rounded up) must be there.
        const std::int64_t needed = (tNs * kSampleRate + 999'999'999) / 1'000'000'000;
        while (end() < needed) {
            const std::size_t old = held_.size();
            held_.resize(old + kReadSamples);
            const std::size_t got = stream_.read(held_.data() + old, kReadSamples);
            held_.resize(old + got);
            if (got == 0)
                return false;
        }
        // The analysed samples only move forward: what lies before them is never needed again.
        const std::int64_t keepFrom = std::max<std::int64_t>(firstAnalysed(), 0);
        if (keepFrom - first_ >= static_cast<std::int64_t>(kReadSamples)) {
            held_.erase(held_.begin(), held_.begin() + (keepFrom - first_));
            first_ = keepFrom;
        }
        return true;
    }

    void copyCurrentBlock(std::array<std::int16_t, kAudioBlockSamples>& out) override {
        const std::int64_t from = firstAnalysed();
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int64_t at = from + static_cast<std::int64_t>(i);
            out[i] = at >= first_ && at < end() ? held_[static_cast<std::size_t>(at - first_)] : 0;
        }
    }
    // The capture's stamp of the newest period, in simulated time on the manual clock.
    SampleDelivery lastDelivery() const override {
        return lowLatency_ ? DeliveryAt(tNs_) : SampleDelivery{};
    }

private:
    static constexpr std::size_t kReadSamples = 8192;

    std::int64_t firstAnalysed() const { return AnalysedSamplesStart(tNs_, lowLatency_); }
    std::int64_t end() const { return first_ + static_cast<std::int64_t>(held_.size()); }

    AudioFileStream& stream_;
    bool lowLatency_;
    std::int64_t tNs_ = 0;
    std::vector<std::int16_t> held_;
    std::int64_t first_ = 0;  // the file's sample index of held_[0]
};

class ProgressBar {
public:
    ProgressBar(bool on, std::int64_t cycles, int periodMs)
        : on_(on), cycles_(cycles), periodMs_(periodMs), start_(realClock().counter()) {}

    void update(std::int64_t cycle) {
        if (!on_)
            return;
        const int percent =
            cycles_ > 0 ? static_cast<int>(std::min<std::int64_t>((cycle + 1) * 100 / cycles_, 100))
                        : 100;
        if (percent == lastPercent_ && cycle + 1 != cycles_)
            return;
        lastPercent_ = percent;
        const double wallMs = realClock().counterToMs(realClock().counter() - start_);
        const double audioMs = static_cast<double>(cycle + 1) * periodMs_;
        char bar[41];
        const int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[40] = '\0';
        if (wallMs > 0) {
            std::fprintf(stderr, "\r[%s] %3d%%  %.1fx real time", bar, percent, audioMs / wallMs);
        } else {
            std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
        }
        std::fflush(stderr);
    }
    void finish() {
        if (on_)
            std::fputc('\n', stderr);
    }

private:
    bool on_;
    std::int64_t cycles_;
    int periodMs_;
    std::int64_t start_;
    int lastPercent_ = -1;
};

int fail(int code, const std::string& text) {
    std::fprintf(stderr, "tarvolin-cli render: %s\n", text.c_str());
    return code;
}

}  // namespace

int commandRender(const Args& args) {
    std::set<std::string> valueOptions{"--project", "--audio",    "--period", "--config",
                                       "--frames",  "--analysis", "--every",  "--stage-frames"};
    std::set<std::string> flags{"--progress", "--low-latency", "--help"};
    addDmxOptionNames(valueOptions, flags);
    addNetworkOptionNames(valueOptions, flags);
    CliArgs cli(valueOptions, flags);
    if (!cli.parse(args))
        return fail(kExitUsage, cli.error() + " (try --help)");
    if (cli.has("--help")) {
        std::fputs(kRenderUsage, stdout);
        std::fputs(kDmxOptionsUsage, stdout);
        std::fputs(kNetworkOptionsUsage, stdout);
        return kExitOk;
    }
    if (!cli.positional().empty())
        return fail(kExitUsage, "unexpected argument '" + cli.positional().front() + "'");
    const auto projectPath = cli.value("--project");
    const auto audioPath = cli.value("--audio");
    if (!projectPath || !audioPath)
        return fail(kExitUsage, "--project and --audio are required");
    int period = 20;
    if (!cli.intValue("--period", period))
        return fail(kExitUsage, cli.error());
    if (period != 20 && period != 30)
        return fail(kExitUsage, "--period must be 20 or 30, not " + std::to_string(period));
    int every = 1;
    if (!cli.intValue("--every", every))
        return fail(kExitUsage, cli.error());
    if (every < 1)
        return fail(kExitUsage, "--every must be 1 or more, not " + std::to_string(every));
    const auto stageFolder = cli.value("--stage-frames");
    if (cli.value("--every") && !stageFolder)
        return fail(kExitUsage, "--every needs --stage-frames");
    if (stageFolder && !StageFramesAvailable())
        return fail(kExitUsage, "--stage-frames: this build has no Qt to draw the stage with");
    DmxCliOptions dmxOptions;
    std::string error;
    std::vector<NetworkOutputConfig> networkOptions;
    if (!readDmxOptions(cli, dmxOptions, error) || !readNetworkOptions(cli, networkOptions, error))
        return fail(kExitUsage, error);

    ConfigData config;
    if (const auto configPath = cli.value("--config")) {
        std::string bytes;
        if (!ReadWholeFile(*configPath, bytes, error, kMaxConfigFileBytes))
            return fail(kExitUsage, "cannot read the configuration " + error);
        config = ParseConfig(bytes);
    }

    std::unique_ptr<AudioFileStream> audio = OpenAudioFile(*audioPath, error);
    if (!audio)
        return fail(kExitUsage, error);

    ManualClock clock;
    std::unique_ptr<DmxCliSession> dmx;
    ConfigData dmxChoice;
    if (dmxOptions.virtualCount > 0 || dmxOptions.out2 || !dmxOptions.tracePath.empty()) {
        dmx = OpenDmxDriverForCli(dmxOptions, clock, false, dmxChoice, error);
        if (!dmx)
            return fail(kExitUsage, error);
    }
    const bool lowLatency = cli.has("--low-latency");
    FileBlockSource source(*audio, lowLatency);
    ShowDevices parts;
    parts.audio = &source;
    if (dmx)
        parts.ftdi = &dmx->driver();
    parts.ola = CliOlaConnector();
    // A Time Reloader switches projects in simulated time; its question is answered Yes and
    // written to standard error.
    auto show = std::make_unique<Show>(clock, ProgramDirectory(), parts, ReloadRoute::Direct);
    // The stage pictures take the new project's places after the cycle that switched.
    std::optional<std::string> switchedTo;
    show->setDirectReloadReport([&switchedTo](const std::string& path, bool opened) {
        std::fprintf(stderr, "tarvolin-cli render: %s the project %s\n",
                     opened ? "switched to" : "could not open", path.c_str());
        if (opened)
            switchedTo = path;
    });
    config.outputMode = period == 20 ? kOutputMode256 : kOutputMode380;
    // Received DMX would arrive in real time, which a render in simulated time cannot follow.
    config.inId = 0;
    if (dmx) {
        config.out1Id = dmxChoice.out1Id;
        config.out2Id = dmxChoice.out2Id;
    }
    show->useConfig(config);
    // A render leaves the machine's statistics log alone.
    show->log().setInterval(0);
    const int opened = show->openOutputs();
    if (dmx) {
        if (const std::string warning = dmx->openWarning(opened); !warning.empty())
            std::fprintf(stderr, "tarvolin-cli render: %s\n", warning.c_str());
    }
    show->applyAnalysisConfig();
    show->chooseOutputMode(20.0);  // the configured mode above decides
    show->enableOutput(opened);
    if (!show->loadProject(*projectPath, ProjectReadOptions{}))
        return fail(kExitUsage, "cannot read the project '" + *projectPath + "'");
    CsvFile frames, analysisCsv;
    if (const auto path = cli.value("--frames"); path && !frames.open(*path))
        return fail(kExitUsage, "cannot create '" + *path + "'");
    if (const auto path = cli.value("--analysis"); path && !analysisCsv.open(*path))
        return fail(kExitUsage, "cannot create '" + *path + "'");
    std::unique_ptr<StageFrames> stage;
    if (stageFolder) {
        stage = OpenStageFrames(*stageFolder, every, show->records(), *projectPath,
                                SettingsFile::PathIn(ProgramDirectory()), error);
        if (!stage)
            return fail(kExitUsage, error);
    }
    // Only the receivers named on the command line: a render sends far faster than real time.
    if (!networkOptions.empty())
        OpenNetworkForCli(*show, networkOptions, false);
    EngineState& state = show->state();
    SymptomTable& table = show->table();
    AudioAnalysis& analysis = show->analysis();

    // For the progress bar only: the render runs until the audio ends.
    const std::int64_t cycles = audio->expectedSamples() * 1000 / kSampleRate / period + 1;
    int slots = 0;
    {
        auto guard = table.lock();
        slots = guard->count();
    }

    if (frames.isOpen()) {
        frames.text("cycle,t_ms");
        for (int c = 1; c <= kDmxChannels; ++c) {
            frames.text(",ch");
            frames.integer(c);
        }
        frames.endRow();
    }
    if (analysisCsv.isOpen()) {
        WriteAnalysisHeader(analysisCsv, slots);
    }

    const bool showProgress = cli.has("--progress") || isatty(STDERR_FILENO);
    ProgressBar progress(showProgress, cycles, period);
    std::vector<float> outputs(static_cast<std::size_t>(slots));
    std::string pictureError;
    // Each cycle at its deadline: one period after the previous one, moved as far as leaning
    // onto the beat asked for (low-latency analysis only), as the live timer moves it.
    std::int64_t tNs = 0;
    for (std::int64_t k = 0; source.setTime(tNs); ++k) {
        const std::int64_t tMs = tNs / 1'000'000;
        clock.setNanoseconds(tNs);
        ProcessingTick(state, show->environment());
        const std::int64_t cycleNs = tNs;
        tNs += static_cast<std::int64_t>(period) * 1'000'000 + state.nextDeadlineShiftNs;
        // The pictures are drawn here, between cycles, never by the cycle itself.
        if (stage && switchedTo) {
            stage->projectOpened(*switchedTo);
            switchedTo.reset();
        }
        if (stage && !stage->cycle(k, state.sentFrame, tMs, pictureError))
            break;

        if (frames.isOpen()) {
            frames.integer(k);
            frames.comma();
            frames.milliseconds(cycleNs);
            for (std::uint8_t v : state.sentFrame) {
                frames.comma();
                frames.integer(v);
            }
            frames.endRow();
        }
        if (analysisCsv.isOpen()) {
            // The renderer runs the cycle on this thread, so the cycle's own table is at hand.
            const SymptomTableData& running = table.cycleData();
            for (int s = 1; s <= slots; ++s)
                outputs[static_cast<std::size_t>(s - 1)] = running.entry(s).output();
            const TempoTracker& bpm3 = show->shared().tempo.bpm3;
            AnalysisCsvRow row;
            row.cycle = k;
            row.tMs = tMs;
            row.tNs = cycleNs;
            row.analysis = &state.analysis;
            row.gainedLevel = analysis.gain().gainedLevel;
            row.autoGain = analysis.gain().autoGain;
            row.bpm3Tempo = bpm3.tempoBpm;
            row.bpm3Quality = bpm3.quality;
            row.slots = outputs.data();
            row.slotCount = slots;
            WriteAnalysisRow(analysisCsv, row);
        }
        progress.update(k);
    }
    progress.finish();
    // The interfaces close before their driver's trace is completed.
    show.reset();
    const bool traced = !dmx || dmx->close();
    if (audio->failed())
        return fail(kExitFailure, audio->error());
    if (!pictureError.empty())
        return fail(kExitFailure, pictureError);

    bool written = true;
    if (!frames.close())
        written = false;
    if (!analysisCsv.close())
        written = false;
    if (!written)
        return fail(kExitFailure, "a CSV file could not be written completely");
    if (!traced)
        return fail(kExitFailure, "the DMX trace is incomplete");
    return kExitOk;
}

}  // namespace tarvolin::cli
