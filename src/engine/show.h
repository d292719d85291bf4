// A running show: everything the desktop program and tarvolin-cli need to play one — the symptom
// table and the project records, the engine state and its cycle, "config.dat", the statistics
// log, the sound capture with its analysis and no-signal watch, the USB-DMX512, parallel-port and
// network outputs, DMX input, the Time Reloader's host and the DJ buttons — assembled once, so
// both programs wire them the same way. Devices come in through the platform interfaces, time
// through the engine clock. The programs' windows or command lines drive it; nothing here opens
// a dialog.
//
// Threads: the methods are the window thread's (the thread that built the show) unless they say
// otherwise; the cycle and the device threads reach the program only through the attached bus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/analysis_events.h"
#include "audio/audio_analysis.h"
#include "dmx/interface_list.h"
#include "dmx/live_network_outputs.h"
#include "dmx/speed_limit.h"
#include "engine/beat_phase_lock.h"
#include "engine/bus_relay.h"
#include "engine/dj_button_bank.h"
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "engine/link_tempo.h"
#include "engine/osc_settings.h"
#include "engine/production_stages.h"
#include "engine/remote_feed.h"
#include "engine/remote_input.h"
#include "engine/statistics_log.h"
#include "persistence/config_file.h"
#include "persistence/project_file.h"
#include "platform/ola_connection.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/slot_loop.h"
#include "symptoms/symptom_table.h"
#include "symptoms/time_reloader_bus_host.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin {

class FtdiDriver;
class LptOutput;
class OscEndpoint;
class ParallelPortOpener;
class SoundDevices;
class SoundPlayer;
class UsbDmxInterface;
class WaveCapture;

// The machine's devices a show works over; it does not own them and they must outlive it. Every
// one may be missing.
struct ShowDevices {
    SoundDevices* sound = nullptr;        // null: no capture
    FtdiDriver* ftdi = nullptr;           // null: no USB-DMX512 output
    ParallelPortOpener* ports = nullptr;  // null: no parallel port
    SoundPlayer* player = nullptr;        // null: the latency test plays no tone
    // Where the cycle takes its sound from instead of the capture (a file in simulated time);
    // null: the capture, or silence without one.
    AudioBlockSource* audio = nullptr;
    LinkSession* link = nullptr;  // null: no Ableton Link
    // The name service the network outputs find their receivers with; empty: the system's.
    ResolveIpv4Fn resolve;
    OscEndpoint* osc = nullptr;  // null: no OSC
    // How OLA outputs reach the local OLA daemon; empty: OLA outputs are refused.
    OlaConnector ola;
};

// How a Time Reloader's project switch reaches the program.
enum class ReloadRoute {
    // Through the attached bus: the window thread asks the question and opens the project.
    Messages,
    // On the cycle thread at once, the question answered Yes (programs without windows).
    Direct,
};

class Show final : private AnalysisEvents {
public:
    Show(EngineClock& clock, std::string programDirectory, ShowDevices devices = {},
         ReloadRoute reload = ReloadRoute::Messages);
    ~Show() override;
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    // The bus the cycle's and devices' messages go to from now on (null: dropped). Before the
    // cycle starts or after it stopped.
    void attachBus(MessageBus* bus) { relay_.attach(bus); }
    // Called after every project the Direct route opened, with the path and whether it opened.
    void setDirectReloadReport(std::function<void(const std::string&, bool)> report) {
        directReport_ = std::move(report);
    }

    // --- Start-up, in this order (each step only what the show itself owns) -------------------
    // Reads "config.dat" (a missing file leaves the defaults) and applies what the start of the
    // program takes from it: the statistics interval. Returns the read's result.
    ConfigReadResult readConfig();
    // Applies a configuration given by the caller instead of the file (render's --config).
    void useConfig(const ConfigData& config);
    // The parallel port and the USB-DMX512 interfaces of the configuration, DMX IN's receiver
    // included; returns the number of interfaces opened (0 when OUT 1 could not be opened). The
    // output stays switched off.
    int openOutputs();
    // The analysis' input volume, automatic gain, equaliser, level threshold and no-signal
    // watch as configured, and the low-latency analysis as the settings file keeps it.
    void applyAnalysisConfig();
    // "Low-latency analysis" as the settings file keeps it (the Audio Setting window writes it;
    // off when the file says nothing).
    bool keptLowLatency() const;
    // Opens the configured sound input, falling back to the default card (the configured card
    // and line become 0); problems go to `queue` and `startLog`. Returns true when recording.
    using QueueMessageFn = std::function<void(const std::string& text, const std::string& title)>;
    bool startSound(const QueueMessageFn& queue, std::string& startLog);
    // The output mode of a measured 20 ms sleep: 2 (20 ms) between 17 and 23 ms, else 1 (30 ms);
    // a configured mode replaces it. Sets the cycle's mode and period and returns the mode.
    int chooseOutputMode(double measuredMs);
    // The engine tables as at start-up: slot averages and the symptom table's start values.
    void resetTables();
    // The USB output on with the interfaces openOutputs found (the last start-up step).
    void enableOutput(int interfaces);

    // --- Shut-down ---------------------------------------------------------------------------
    // The configuration as the show leaves it: every field the show owns taken from the state
    // in use (output mode, interfaces and their windows, DMX input, parallel port, statistics,
    // analysis and watch). The sound choices of the audio settings are the caller's.
    ConfigData& collectConfig();
    // N = 0, DMX input off, the cycle stopped (a running one ends first), the parallel port
    // released; the USB interfaces are closed by the destructor.
    void stopDevices();

    // --- Projects ----------------------------------------------------------------------------
    // Reads a project into the table and records (see LoadProject) and records its load time
    // for the Time Reloaders.
    bool loadProject(const std::string& path, const ProjectReadOptions& options,
                     ProjectReadInfo* info = nullptr);
    bool saveProject(const std::string& path);
    // The DJ buttons of the records to the cycle's bank (after a project was read or cleared).
    void publishDjButtons();
    // The bank's buttons, as the DJ window and the cycle left them, into the records the project
    // file stores.
    void collectDjButtons();
    // The project's DMX IN window as the input uses it now, into the records the project file
    // stores.
    void storeReceiveWindow();

    // --- DJ buttons --------------------------------------------------------------------------
    // A toggle request for button `index` (0..23): it becomes the current button and switches
    // on or off; every other button goes off. A button without a file stays off. Returns the
    // project file to open when a project button was switched on (it is then left off), else "".
    std::string toggleDjButton(int index);
    // The step request: the first switched-on button plays its next chase step in the next cycle.
    void stepDjButton();
    bool djButtonOn(int index);

    // --- The program buttons -----------------------------------------------------------------
    // Stop and RUN once the cycle has started: a paused cycle sends nothing.
    void setPaused(bool paused) { state_.paused.store(paused); }
    bool paused() const { return state_.paused.load(); }
    // "Blackout" / "DMX ON".
    void setBlackout(bool on) { state_.blackoutState.store(on ? kBlackoutOn : kBlackoutOff); }
    bool blackout() const { return state_.blackoutState.load() == kBlackoutOn; }
    // "Fixed DMX" (the next cycle's frame is held) / "Run DMX".
    void setHold(bool on) { state_.holdState.store(on ? kHoldCapture : kHoldOff); }
    bool holding() const { return state_.holdState.load() != kHoldOff; }

    // --- Remote control (OSC) ----------------------------------------------------------------
    // The OSC choices from now on: what the endpoint received and sent before stops and, when
    // `osc.enabled`, it receives and (with a receiver) sends. "" on success, else why not.
    std::string useOsc(const OscSettings& osc);
    const OscSettings& oscSettings() const { return osc_; }
    // The port OSC is received on; 0 while not.
    std::uint16_t oscPort() const;
    // Why the beats do not reach the OSC receiver now (its name did not resolve), "" while they
    // do. Window thread.
    std::string oscSendProblem() const;
    // The counts of received and ignored OSC messages.
    RemoteInput& remoteInput() { return remoteInput_; }
    // Whether the cycle leaves its beats and levels for a receiver.
    bool remoteFeedActive() const { return remoteFeed_.active(); }
    // A remote command the bus brought, as a program without windows carries it out: RUN and Stop
    // un-pause and pause the started cycle, "Beat / Start" and the tempo go to BPM III's manual
    // tempo, the row states to the symptom rows. False (and counted) when it refers to a symptom
    // row the table does not have. `project` gets the file of a DJ project button switched on.
    bool applyRemote(const RemoteCommand& command, std::string& project);

    // --- Ableton Link ------------------------------------------------------------------------
    // Off, Follow or Lead (Off without a Link session); the cycle takes it in its next cycle.
    void setLinkMode(LinkMode mode) { link_.setMode(mode); }
    LinkMode linkMode() const { return link_.mode(); }
    bool linkAvailable() const { return link_.available(); }

    // --- Parts -------------------------------------------------------------------------------
    EngineClock& clock() { return clock_; }
    const std::string& programDirectory() const { return programDirectory_; }
    SymptomTable& table() { return table_; }
    SymptomRowStates& rowStates() { return rowStates_; }
    ProjectRecords& records() { return records_; }
    EngineState& state() { return state_; }
    DjButtonBank& djButtons() { return djButtons_; }
    ConfigData& config() { return config_; }
    // The output mode "config.dat" asked for at start-up (0: the timing test decided).
    int configuredMode() const { return configuredMode_; }
    StatisticsLog& log() { return log_; }
    SharedDetectorState& shared() { return shared_; }
    AudioAnalysis& analysis() { return analysis_; }
    // Null without a sound device.
    WaveCapture* capture() { return capture_.get(); }
    // Asked for real time for the cycle's and the capture's threads when they cannot raise
    // themselves (RealtimeKit); null: nobody. Before the sound opens and the cycle starts.
    void setRealtimeGrant(RealtimeGrant* grant);
    // How the capture's thread is scheduled, and why not in real time.
    ThreadScheduling captureScheduling() const;
    SoundPlayer* soundPlayer() { return devices_.player; }
    // Null without an FTDI driver; the list holds what openOutputs found.
    UsbDmxInterface* usb() { return usb_.get(); }
    const InterfaceList& interfaces() const { return interfaces_; }
    // Null without a parallel-port opener.
    LptOutput* lpt() { return lpt_.get(); }
    SpeedTables& speedTables() { return speed_; }
    // Art-Net, sACN and OLA; the show owns what it is given. Before the cycle starts.
    void setNetworkOutputs(std::unique_ptr<NetworkOutputs> outputs);
    // The outputs kept in the settings file (unless `withKept` is false) and `extra`, opened
    // over the show's devices (OLA through ShowDevices::ola) and set as above. `report` gets each
    // problem, now and later from the cycle's and the outputs' threads; it must not block.
    void openNetworkOutputs(const std::vector<NetworkOutputConfig>& extra, bool withKept,
                            const std::function<void(const std::string&)>& report);
    // A show that runs (tarvolin-cli run, the desktop program): the outputs kept in the settings
    // file and `extra` as the live outputs below, so both programs look names up off the cycle
    // and take an interface that appears later. `report` as above. While no cycle runs.
    void startNetworkOutputs(const std::vector<NetworkOutputConfig>& extra,
                             const std::function<void(const std::string&)>& report);
    // The set in use; while no cycle runs.
    NetworkOutputs* networkOutputs() { return network_.current(); }
    // The network outputs as a window edits them while the show runs.
    LiveNetworkOutputs& liveNetworkOutputs() { return liveNetwork_; }
    CycleStages& stages() { return *stages_; }
    // Runs the cycle with other stages than the show's own (tests that script the analysis or
    // the output). Before the cycle starts.
    void useStages(CycleStages& stages);
    // What the cycle runs with; a program that drives the cycle itself (render, tests on a
    // manual clock) calls ProcessingTick(state(), environment()).
    CycleEnvironment& environment() { return env_; }
    Engine& engine() { return *engine_; }
    MessageBus& bus() { return relay_; }
    // How the DMX driver reaches the attached bus (its reports and received frames).
    DmxMessageSink& dmxMessages() { return relay_; }
    // Window thread, on a DmxFrameReceived message: the newest received frame, if one arrived since
    // the last.
    bool takeReceivedFrame(DmxFrameMailbox::Frame& out) { return relay_.takeWindowFrame(out); }
    // The Debug Info rows the analysis and the slot loop publish into (null: none). While no
    // cycle runs.
    void setDebugRows(DebugInfoRows* rows);

    // Window thread (or a headless program's main thread), a few times a second: a sound input
    // that broke or stalled is reported once and opened again until it works, the analysis
    // hearing silence meanwhile (see WaveCapture::superviseDevice).
    void superviseDevices();

    // The "Reserve Audio Input" command and the no-signal box's Cancel.
    void chooseReserveInput(bool on) { analysis_.chooseReserveInput(on); }
    void returnToMainInput();

private:
    // AnalysisEvents: cycle thread; queues only.
    void postFailure(FailureReport report) override;
    void appendStatisticText(const char* first, const char* second) override;
    void rebuildStages();
    bool openDirectly(const std::string& path);

    EngineClock& clock_;
    std::string programDirectory_;
    ShowDevices devices_;
    BusRelay relay_;

    SymptomTable table_;
    SymptomRowStates rowStates_;
    ProjectRecords records_;
    EngineState state_;
    DjButtonBank djButtons_;
    ConfigData config_;
    int configuredMode_ = 0;
    StatisticsLog log_;
    SharedDetectorState shared_;
    LinkTempo link_;
    BeatLean beatLean_;  // the cycle's

    std::unique_ptr<WaveCapture> capture_;
    AudioAnalysis analysis_;
    std::unique_ptr<AudioBlockSource> captureBlocks_;
    std::unique_ptr<UsbDmxInterface> usb_;
    InterfaceList interfaces_;
    std::unique_ptr<LptOutput> lpt_;
    SpeedTables speed_;  // the speed window edits them, the cycle limits with them
    NetworkOutputHandover network_;
    LiveNetworkOutputs liveNetwork_{network_};
    std::unique_ptr<ProductionStages> stages_;
    CycleStages* stagesOverride_ = nullptr;

    std::unique_ptr<MessageBusReloaderHost> busReloader_;
    std::unique_ptr<DirectTimeReloaderHost> directReloader_;
    std::function<void(const std::string&, bool)> directReport_;

    CycleEnvironment env_;
    std::unique_ptr<Engine> engine_;

    // OSC: what the receiving thread posts through, what the cycle leaves for the sending
    // thread and its plan.
    RemoteInput remoteInput_{relay_};
    RemoteFeed remoteFeed_;
    RemoteSchedule remoteSchedule_{remoteFeed_};
    OscSettings osc_;
};

}  // namespace tarvolin
