// tarvolin-cli run: the live periodic cycle without a desktop, for checking the timing of a
// machine. The cycle-done messages are served on the main thread, as the desktop's window thread
// would.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_analysis.h"
#include "audio/wave_capture.h"
#include "cli_analysis_csv.h"
#include "cli_args.h"
#include "cli_device_reports.h"
#include "cli_dmx_options.h"
#include "cli_network_options.h"
#include "commands.h"
#include "dmx/network_output.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/cycle_statistics.h"
#include "engine/engine.h"
#include "engine/message_bus.h"
#include "engine/osc_settings.h"
#include "engine/production_stages.h"
#include "engine/program_directory.h"
#include "engine/show.h"
#include "engine/statistics_log.h"
#include "persistence/config_file.h"
#include "persistence/project_file.h"
#include "persistence/settings_file.h"
#include "platform/adapters/ableton_link_session.h"
#include "platform/adapters/liblo_osc.h"
#include "platform/adapters/linux_sound_devices.h"
#include "platform/adapters/realtime_kit.h"
#include "platform/audio_file.h"
#include "platform/clock.h"
#include "platform/user_messages.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_table.h"
#include "symptoms/time_reloader_bus_host.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin::cli {

namespace {

constexpr const char* kRunUsageHead =
    "usage: tarvolin-cli run [--seconds N] [--period 20|30] [--card N [--input M] | --audio-file "
    "FILE]\n"
    "                        [--project SHOW.tvl] [--home DIR] [--link follow|lead|off]\n"
    "                        [DMX and network options]\n"
    "\n"
    "Runs the live processing cycle (for N seconds, or until Ctrl-C) and prints, as the cycle\n"
    "counted them, the cycle interval, its distance from the period (jitter), the cycle time,\n"
    "the analysis time and the output time (minimum, median, 99th percentile, maximum, in ms)\n"
    "and how many cycles sent no frame. With USB output off (no interface open) a cycle waits\n"
    "the period less 10 ms where it would send, about as long as a frame takes on the line:\n"
    "its output time and cycle time hold that wait, and a line of its own counts those cycles.\n"
    "\n"
    "  --seconds N       how long to run (1 or more; default: until Ctrl-C)\n"
    "  --period 20|30    cycle period in ms (default 20)\n"
    "  --card N          analyse sound card N (see 'tarvolin-cli devices'; 0 = system default)\n"
    "  --input M         its recording input M (default 0)\n"
    "  --audio-file FILE play FILE in a loop, in real time, as the input\n"
    "  --project FILE    the project whose symptoms drive the output\n"
    "  --low-latency     analyse the newest 512 samples in each cycle, not the newest complete\n"
    "                    block, and lean the cycles onto the kicks (default: as the Audio\n"
    "                    Setting window was left)\n"
    "  --no-low-latency  analyse the newest complete block, whatever the Audio Setting window\n"
    "                    was left with\n"
    "  --analysis FILE   write the analysis of every cycle (the columns of 'render --analysis')\n"
    "  --home DIR        program folder (default $TARVOLIN_HOME, else $XDG_CONFIG_HOME/tarvolin)\n"
    "  --virtual-unplug A-B  unplug the virtual interfaces from second A to second B of the run,\n"
    "                    to rehearse a pulled cable\n"
    "  --virtual-dmx-in FILE  the virtual interface after the outputs is DMX IN and receives\n"
    "                    the packets in FILE over and over, as a DMX source sends (one a line:\n"
    "                    slot values from slot 1, in spaces; config.dat says how many count)\n"
    "  --osc PORT        receive OSC commands on 127.0.0.1:PORT (0: a free port, printed)\n"
    "  --osc-out HOST:PORT  send /tarvolin/beat, /tarvolin/bpm and /tarvolin/level/... there\n"
    "  --link MODE       Ableton Link: 'follow' lets the session's tempo and beats drive BPM III\n"
    "                    while it has peers, 'lead' proposes BPM III's tempo to the session, "
    "'off'\n"
    "                    stays out (default: as Configuration > Ableton Link was left)\n";

std::atomic<bool> interrupted{false};

void onInterrupt(int) {
    interrupted.store(true);
}

// The main window's part for the engine's messages: writes the analysis of every cycle and
// reports the devices' failures and recoveries.
class RunHandler final : public MessageHandler {
public:
    explicit RunHandler(Show& show) : show_(show), state_(show.state()), reports_(show.log()) {}

    int handleMessage(const Message& message) override {
        if (reports_.handle(message))
            return 0;
        if (message.kind() == MessageKind::ReloadNotice) {
            // The next project is read here, on the main thread, and handed to the cycle.
            return HandleReloadMessage(message, show_.table(), userMessages(),
                                       [this](const std::string& path) { return open(path); });
        }
        if (const RemoteCommand* command = message.as<RemoteCommand>()) {
            // Carried out here, on the main thread, as the desktop's window thread does.
            std::string project;
            show_.applyRemote(*command, project);
            if (!project.empty())
                open(project);
            return 0;
        }
        if (message.kind() != MessageKind::CycleDone)
            return 0;
        const CycleReport report = CycleDisplayUpdate(state_, nullptr);
        if (report.cycleNumber == lastCycle_)
            return 0;
        if (csv && csv->isOpen())
            writeAnalysis(report);
        lastCycle_ = report.cycleNumber;
        return 0;
    }

    // The analysis CSV (same columns as `render`); the slots' outputs as the list shows them.
    CsvFile* csv = nullptr;
    int slotCount = 0;
    int periodMs = 20;

private:
    bool open(const std::string& path) {
        const bool opened = show_.loadProject(path, ProjectReadOptions{});
        std::fprintf(stderr, "tarvolin-cli run: %s the project %s\n",
                     opened ? "switched to" : "could not open", path.c_str());
        return opened;
    }

    void writeAnalysis(const CycleReport& report) {
        std::array<float, kMaxSymptoms> slots{};
        for (int i = 0; i < slotCount; ++i)
            slots[static_cast<std::size_t>(i)] = report.slotDisplay[static_cast<std::size_t>(i)];
        AnalysisCsvRow row;
        row.cycle = static_cast<std::int64_t>(report.cycleNumber) - 1;
        row.tMs = row.cycle * periodMs;
        row.analysis = &report.analysis;
        row.gainedLevel = report.gainedLevel;
        row.autoGain = report.autoGain;
        row.bpm3Tempo = report.bpm3Tempo;
        row.bpm3Quality = report.bpm3Quality;
        row.slots = slots.data();
        row.slotCount = slotCount;
        WriteAnalysisRow(*csv, row);
    }

    Show& show_;
    EngineState& state_;
    DeviceReports reports_;
    std::uint64_t lastCycle_ = 0;
};

// The --osc-out receiver is looked up by the sending thread, again until it is found: a failure
// is told once, with the name and the reason, and so is the sending that follows it.
class OscLookupReport {
public:
    void watch(std::string host, int port) {
        host_ = std::move(host);
        port_ = port;
    }
    void check(const std::string& problem) {
        if (host_.empty() || problem == told_)
            return;
        if (!problem.empty())
            std::fprintf(stderr,
                         "tarvolin-cli run: OSC: cannot find the address of '%s': %s; trying "
                         "again\n",
                         host_.c_str(), problem.c_str());
        else
            std::fprintf(stderr, "tarvolin-cli run: OSC: sending to %s:%d\n", host_.c_str(), port_);
        told_ = problem;
    }

private:
    std::string host_;
    int port_ = 0;
    std::string told_;
};

// One timing of every cycle, as the cycle itself counted it.
void printStats(const char* name, const TimingHistogram& h) {
    if (h.count() == 0) {
        std::printf("%-16s no cycles\n", name);
        return;
    }
    std::printf("%-16s min %8.3f  median %8.3f  p99 %8.3f  max %8.3f\n", name, h.minMs(),
                h.percentileMs(0.5), h.percentileMs(0.99), h.maxMs());
}

}  // namespace

int commandRun(const Args& args) {
    std::set<std::string> valueOptions{
        "--seconds", "--period",   "--card",          "--input",          "--home",
        "--project", "--analysis", "--audio-file",    "--virtual-unplug", "--osc",
        "--osc-out", "--link",     "--virtual-dmx-in"};
    std::set<std::string> flags{"--help", "--low-latency", "--no-low-latency"};
    addDmxOptionNames(valueOptions, flags);
    addNetworkOptionNames(valueOptions, flags);
    CliArgs cli(valueOptions, flags);
    if (!cli.parse(args)) {
        std::fprintf(stderr, "tarvolin-cli run: %s (try --help)\n", cli.error().c_str());
        return kExitUsage;
    }
    if (cli.has("--help")) {
        std::fputs(kRunUsageHead, stdout);
        std::fputs(kDmxOptionsUsage, stdout);
        std::fputs(kNetworkOptionsUsage, stdout);
        return kExitOk;
    }
    if (!cli.positional().empty()) {
        std::fprintf(stderr, "tarvolin-cli run: unexpected argument '%s' (try --help)\n",
                     cli.positional().front().c_str());
        return kExitUsage;
    }
    int seconds = 0;
    int period = 20;
    int card = -1;
    int input = 0;
    if (!cli.intValue("--seconds", seconds) || !cli.intValue("--period", period) ||
        !cli.intValue("--card", card) || !cli.intValue("--input", input)) {
        std::fprintf(stderr, "tarvolin-cli run: %s\n", cli.error().c_str());
        return kExitUsage;
    }
    const bool untilInterrupted = !cli.has("--seconds");
    if (!untilInterrupted && seconds < 1) {
        std::fprintf(stderr, "tarvolin-cli run: --seconds needs 1 or more, not %d\n", seconds);
        return kExitUsage;
    }
    if (period != 20 && period != 30) {
        std::fprintf(stderr, "tarvolin-cli run: --period must be 20 or 30, not %d\n", period);
        return kExitUsage;
    }
    if (cli.has("--low-latency") && cli.has("--no-low-latency")) {
        std::fprintf(stderr, "tarvolin-cli run: give either --low-latency or --no-low-latency\n");
        return kExitUsage;
    }
    if (cli.has("--audio-file") && cli.has("--card")) {
        std::fprintf(stderr, "tarvolin-cli run: give either --card or --audio-file\n");
        return kExitUsage;
    }
    int unplugFrom = -1;
    int unplugTo = -1;
    if (auto span = cli.value("--virtual-unplug")) {
        if (std::sscanf(span->c_str(), "%d-%d", &unplugFrom, &unplugTo) != 2 || unplugFrom < 0 ||
            unplugTo <= unplugFrom) {
            std::fprintf(stderr, "tarvolin-cli run: --virtual-unplug needs A-B seconds, not '%s'\n",
                         span->c_str());
            return kExitUsage;
        }
    }
    // OSC: off unless asked for; received only on this machine.
    OscSettings osc;
    osc.port = -1;
    if (auto port = cli.value("--osc")) {
        if (const std::string why = ParseOscPort(*port, true, osc.port); !why.empty()) {
            std::fprintf(stderr, "tarvolin-cli run: --osc: %s\n", why.c_str());
            return kExitUsage;
        }
    }
    OscLookupReport oscLookup;
    if (auto target = cli.value("--osc-out")) {
        std::string host;
        int port = 0;
        if (const std::string why = ParseOscTarget(*target, host, port); !why.empty()) {
            std::fprintf(stderr, "tarvolin-cli run: --osc-out: %s\n", why.c_str());
            return kExitUsage;
        }
        osc.output = *target;
        oscLookup.watch(host, port);
    }
    osc.enabled = osc.port >= 0 || !osc.output.empty();
    LinkMode linkMode = LinkMode::Off;
    const std::optional<std::string> linkOption = cli.value("--link");
    if (linkOption && !ParseLinkMode(*linkOption, linkMode)) {
        std::fprintf(stderr, "tarvolin-cli run: --link needs follow, lead or off, not '%s'\n",
                     linkOption->c_str());
        return kExitUsage;
    }
    std::string error;
    DmxCliOptions dmxOptions;
    std::vector<NetworkOutputConfig> networkOptions;
    if (!readDmxOptions(cli, dmxOptions, error) ||
        !readNetworkOptions(cli, networkOptions, error)) {
        std::fprintf(stderr, "tarvolin-cli run: %s\n", error.c_str());
        return kExitUsage;
    }
    if (!InitProgramDirectory(cli.value("--home"), &error)) {
        std::fprintf(stderr, "tarvolin-cli run: %s\n", error.c_str());
        return kExitUsage;
    }
    // Read as it plays: a file of any length takes the same memory.
    std::unique_ptr<AudioFileStream> fileAudio;
    if (auto file = cli.value("--audio-file")) {
        fileAudio = OpenAudioFile(*file, error);
        if (!fileAudio) {
            std::fprintf(stderr, "tarvolin-cli run: %s\n", error.c_str());
            return kExitUsage;
        }
    }

    EngineClock& clock = realClock();
    // DMX first: the show opens the interfaces over the driver the options choose.
    ConfigData dmxChoice;
    std::unique_ptr<DmxCliSession> dmx =
        OpenDmxDriverForCli(dmxOptions, clock, true, dmxChoice, error);
    if (!dmx) {
        std::fprintf(stderr, "tarvolin-cli run: %s\n", error.c_str());
        return kExitUsage;
    }
    if (unplugFrom >= 0 && !dmx->virtualBus()) {
        std::fprintf(stderr, "tarvolin-cli run: --virtual-unplug needs --virtual-dmx\n");
        return kExitUsage;
    }
    // DMX IN on the first virtual interface no output uses.
    VirtualFtdiUnit* dmxIn = nullptr;
    std::vector<std::vector<std::uint8_t>> dmxInPackets;
    if (auto path = cli.value("--virtual-dmx-in")) {
        const int index = dmxOptions.out2 ? 2 : 1;
        if (!dmx->virtualBus() || dmx->virtualBus()->size() <= index) {
            std::fprintf(stderr,
                         "tarvolin-cli run: --virtual-dmx-in needs a virtual interface beyond the "
                         "outputs (--virtual-dmx %d)\n",
                         index + 1);
            return kExitUsage;
        }
        if (!ReadDmxInPackets(*path, dmxInPackets, error)) {
            std::fprintf(stderr, "tarvolin-cli run: %s\n", error.c_str());
            return kExitUsage;
        }
        dmxIn = &dmx->virtualBus()->unit(index);
    }
    // Without --link the run joins a Link session as the desktop program was left.
    if (!linkOption) {
        SettingsFile settings;
        settings.load(SettingsFile::PathIn(ProgramDirectory()));
        const std::string kept = settings.text(kSettingsSection, kAbletonLink).value_or("off");
        if (!ParseLinkMode(kept, linkMode))
            linkMode = LinkMode::Off;
    }
    AbletonLinkSession link(clock);
    LinuxSoundDevices devices;
    LibloOscEndpoint oscEndpoint(clock);
    ShowDevices parts;
    parts.link = &link;
    parts.sound = &devices;
    parts.ftdi = &dmx->driver();
    parts.osc = &oscEndpoint;
    parts.ola = CliOlaConnector();
    // A Time Reloader's question and project switch come to the main thread as messages;
    // without windows the question is answered Yes and written to standard error.
    // Without root or a limits rule, RealtimeKit gives the cycle and the capture real time as it
    // does a sound server.
    RealtimeKit realtimeKit;
    Show show(clock, ProgramDirectory(), parts, ReloadRoute::Messages);
    show.setRealtimeGrant(&realtimeKit);
    RunHandler handler(show);
    QueuedMessageBus bus(handler);
    show.attachBus(&bus);

    // The machine's settings as the desktop program keeps them, where the command line does not
    // say otherwise.
    ConfigData config;
    ReadConfigIfPresent(ProgramDirectory(), config);
    config.outputMode = period == 20 ? kOutputMode256 : kOutputMode380;
    config.out1Id = dmxChoice.out1Id;
    config.out2Id = dmxChoice.out2Id;
    if (dmxIn)
        config.inId = InterfaceId(dmxIn->serial());
    show.useConfig(config);
    const int opened = show.openOutputs();
    // Without DMX options the run looks for hardware quietly: none is the usual case here.
    const bool dmxAsked =
        dmxOptions.virtualCount > 0 || dmxOptions.out2 || !dmxOptions.tracePath.empty();
    if (const std::string warning = dmx->openWarning(opened); !warning.empty() && dmxAsked)
        std::fprintf(stderr, "tarvolin-cli run: %s\n", warning.c_str());
    show.applyAnalysisConfig();
    // Receivers given by name are looked up off the cycle: one not found now (the name service
    // is not up yet) starts receiving once it is found.
    StartNetworkForCli(show, networkOptions);

    // Without a sound card the analysis sees an all-zero block. The low-latency analysis follows
    // the settings file as in the desktop program (applyAnalysisConfig), unless told otherwise.
    WaveCapture& capture = *show.capture();
    if (cli.has("--low-latency") || cli.has("--no-low-latency"))
        capture.setLowLatency(cli.has("--low-latency"));
    if (cli.has("--audio-file")) {
        devices.setAudioFile(*cli.value("--audio-file"), std::move(fileAudio));
        card = devices.audioFileCard();
        capture.StartRecord(card, 0);
    } else if (cli.has("--card")) {
        if (capture.StartRecord(card, input) != 0) {
            std::fprintf(stderr,
                         "tarvolin-cli run: sound card %d could not be opened; analysing "
                         "silence\n",
                         card);
        }
    }
    if (auto project = cli.value("--project")) {
        if (!show.loadProject(*project, ProjectReadOptions{})) {
            std::fprintf(stderr, "tarvolin-cli run: cannot read the project %s\n",
                         project->c_str());
            return kExitUsage;
        }
    }
    CsvFile csv;
    if (auto path = cli.value("--analysis")) {
        if (!csv.open(*path)) {
            std::fprintf(stderr, "tarvolin-cli run: cannot create '%s'\n", path->c_str());
            return kExitUsage;
        }
        handler.csv = &csv;
        handler.slotCount = show.table().lock()->count();
        handler.periodMs = period;
        WriteAnalysisHeader(csv, handler.slotCount);
    }
    // Counted by the cycle itself: every cycle, whatever this thread was doing meanwhile.
    auto statistics = std::make_unique<CycleStatistics>();
    show.environment().statistics = statistics.get();
    Engine& engine = show.engine();
    show.setLinkMode(linkMode);
    show.chooseOutputMode(20.0);  // the configured mode above decides
    show.enableOutput(opened);

    if (!engine.StartEngine()) {
        std::fprintf(stderr, "tarvolin-cli run: the cycle timer could not be started\n");
        return kExitFailure;
    }
    // Remote commands and beats from the first cycle on; the bus is attached.
    if (osc.enabled) {
        if (const std::string why = show.useOsc(osc); !why.empty()) {
            std::fprintf(stderr, "tarvolin-cli run: %s\n", why.c_str());
            return kExitFailure;
        }
        if (show.oscPort() != 0)
            std::fprintf(stderr, "tarvolin-cli run: receiving OSC on 127.0.0.1:%u\n",
                         static_cast<unsigned>(show.oscPort()));
    }
    const std::string scheduling = "Cycle: " + engine.scheduling().text();
    const std::string captureScheduling = "Capture: " + show.captureScheduling().text();
    show.log().AppendStatisticText(scheduling, "");
    show.log().AppendStatisticText(captureScheduling, "");
    interrupted.store(false);
    auto previousInt = std::signal(SIGINT, onInterrupt);
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
    if (untilInterrupted)
        std::fprintf(stderr, "tarvolin-cli run: running until Ctrl-C\n");
    const std::int64_t start = clock.counter();
    const std::int64_t end = start + static_cast<std::int64_t>(seconds) * clock.counterFrequency();
    // Whether the virtual interfaces are plugged in at this moment of the run.
    auto pluggedAt = [&](std::int64_t now) {
        const std::int64_t second = (now - start) / clock.counterFrequency();
        return !(second >= unplugFrom && second < unplugTo);
    };
    bool plugged = true;
    std::size_t nextDmxIn = 0;
    while ((untilInterrupted || clock.counter() < end) && !interrupted.load()) {
        bus.waitAndProcess(50);
        // A DMX source sends all the time: the packets in turn, one each turn of this loop.
        if (dmxIn && !dmxInPackets.empty())
            dmxIn->feedPacket(dmxInPackets[nextDmxIn++ % dmxInPackets.size()]);
        // A lost sound input is reported and opened again from here, as the desktop's window
        // thread does.
        show.superviseDevices();
        oscLookup.check(show.oscSendProblem());
        if (unplugFrom >= 0 && pluggedAt(clock.counter()) != plugged) {
            plugged = !plugged;
            for (int i = 0; i < dmx->virtualBus()->size(); ++i) {
                if (plugged)
                    dmx->virtualBus()->unit(i).replug();
                else
                    dmx->virtualBus()->unit(i).unplug();
            }
        }
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    show.useOsc(OscSettings{});
    engine.stop();
    capture.Stop();
    // No set is built any more, so the one in use is the last.
    show.liveNetworkOutputs().stop();
    if (NetworkOutputs* network = show.networkOutputs())
        network->stop();
    show.stopDevices();
    // OUT 1's reconnection thread may still be opening the interface, and reports to the bus,
    // which goes before the show: it ends here.
    if (UsbDmxInterface* usb = show.usb())
        usb->CloseInterfaces();
    const bool traced = dmx->traceComplete();
    if (!csv.close()) {
        std::fprintf(stderr, "tarvolin-cli run: the analysis file could not be written\n");
        return kExitFailure;
    }
    if (!traced) {
        std::fprintf(stderr, "tarvolin-cli run: the DMX trace is incomplete\n");
        return kExitFailure;
    }
    bus.processPending();

    const std::uint64_t cycles = statistics->cycles.load();
    std::printf("cycles: %llu, period %d ms, real-time scheduling: %s\n",
                static_cast<unsigned long long>(cycles), period, engine.realTime() ? "yes" : "no");
    std::printf("%s\n%s\n", scheduling.c_str(), captureScheduling.c_str());
    std::printf("Low-latency analysis: %s\n", capture.lowLatency() ? "on" : "off");
    printStats("cycle interval", statistics->interval);
    printStats("interval jitter", statistics->jitter);
    printStats("cycle time", statistics->cycleTime);
    printStats("analysis", statistics->analysis);
    printStats("output", statistics->output);
    if (linkMode != LinkMode::Off) {
        const CycleReport last = show.state().publication.read();
        std::printf("Ableton Link: %s, %d peers, %.1f BPM\n", LinkModeName(linkMode),
                    last.linkPeers, last.linkTempo);
    }
    std::printf("not sent: %llu of %llu cycles\n",
                static_cast<unsigned long long>(statistics->unsent.load()),
                static_cast<unsigned long long>(cycles));
    if (const std::uint64_t leaned = statistics->leanedCycles.load(); leaned > 0)
        std::printf("leaning onto the beat: %llu of %llu deadlines moved, %.1f ms in all\n",
                    static_cast<unsigned long long>(leaned),
                    static_cast<unsigned long long>(cycles),
                    static_cast<double>(statistics->leanedNs.load()) / 1e6);
    if (const std::uint64_t waited = statistics->withoutUsbOutput.load(); waited > 0)
        std::printf("USB output off: %llu of %llu cycles waited %d ms in place of the frame send\n",
                    static_cast<unsigned long long>(waited),
                    static_cast<unsigned long long>(cycles), period - 10);
    if (osc.port >= 0)
        std::printf("OSC: %llu received, %llu ignored\n",
                    static_cast<unsigned long long>(show.remoteInput().received()),
                    static_cast<unsigned long long>(show.remoteInput().ignored()));
    return kExitOk;
}

}  // namespace tarvolin::cli
