/*
 * Builds the parts of a show around one set of shared state and carries out the programs' requests
 * on them. The constructor puts pointers to the members into the cycle's environment, and the
 * Engine runs the cycle over that environment and the engine state. A configuration makes a round
 * trip: it is read into config_, handed to the outputs and the analysis at start-up, and gathered
 * again from the values in use at shut-down. Projects likewise go from the file into the table and
 * records, and the parts that live elsewhere during a run are copied back before saving. Reports
 * from the capture and the analysis leave through the relay.
 */
#include "engine/show.h"

#include "audio/manual_bpm.h"
#include "audio/wave_capture.h"
#include "dmx/lpt_output.h"
#include "dmx/network_output.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/kept_network_outputs.h"
#include "persistence/settings_file.h"
#include "platform/clock.h"
#include "platform/null_devices.h"
#include "platform/osc_endpoint.h"

namespace tarvolin {

namespace {
// The static is built on first use, inside a Show's constructor, and so is destroyed after that
// Show even at program exit. The reference given to the output stays valid, and several shows
// share the one object.
NoFtdiDriver& noFtdi() {
    static NoFtdiDriver driver;
    return driver;
}
NoParallelPorts& noPorts() {
    static NoParallelPorts ports;
    return ports;
}
}  // namespace

// The order of the body matters: rebuildStages takes the pointers of the capture blocks, the USB
// output and the parallel port, and the Engine is made last, from an environment that is already
// filled.
Show::Show(EngineClock& clock, std::string programDirectory, ShowDevices devices,
           ReloadRoute reload)
    : clock_(clock),
      programDirectory_(std::move(programDirectory)),
      devices_(devices),
      log_(programDirectory_, clock),
      link_(devices.link) {
    // Without a sound device capture_ stays null for the show's whole life, which is why later
    // methods test it before use.
    if (devices_.sound) {
        capture_ = std::make_unique<WaveCapture>(*devices_.sound);
        // The analysis and the block source work on the capture they do not own. capture_ is
        // declared before both in the class, so it is destroyed after them; keep that order.
        analysis_.setInputSelector(capture_.get());
        captureBlocks_ = std::make_unique<CaptureBlockSource>(*capture_);
        // Low-latency analysis leans the cycle onto the beat by when the sound arrived.
        capture_->setClock(&clock_);
        // A lost input reaches the program's log and so does its return.
        capture_->setErrorReporter(
            [this](const std::string& text) { relay_.post(Message{CaptureError{text}}); });
        // The return of the input uses the same message type as its loss, so a receiver tells the
        // two apart by the text kInputBack.
        capture_->setRecoveryReporter(
            [this] { relay_.post(Message{CaptureError{WaveCapture::kInputBack}}); });
    }
    // The no-signal watch's input switches and its log lines.
    analysis_.setEvents(this);
    // An empty resolver is not passed on, so the live outputs keep the one they start with.
    if (devices_.resolve)
        liveNetwork_.setResolver(devices_.resolve);
    liveNetwork_.setOlaConnector(devices_.ola);
    // Without hardware support the outputs exist over devices that find nothing, so menus and
    // the cycle work the same way.
    // Received DMX frames reach the cycle straight from the input thread.
    relay_.setCycleFrames(&state_.dmxInputFrames);
    usb_ = std::make_unique<UsbDmxInterface>(devices_.ftdi ? *devices_.ftdi : noFtdi(), clock_,
                                             &relay_);
    lpt_ = std::make_unique<LptOutput>(devices_.ports ? *devices_.ports : noPorts());

    // The environment holds addresses of this object's own members. They stay right because a Show
    // can be neither copied nor moved.
    env_.clock = &clock_;
    env_.bus = &relay_;
    env_.djButtons = &djButtons_;
    env_.symptoms.table = &table_;
    env_.symptoms.rows = &rowStates_;
    env_.symptoms.shared = &shared_;
    env_.remote = &remoteFeed_;
    env_.link = &link_;
    env_.beatLean = &beatLean_;
    // Exactly one of the two reloader hosts is created, and loadProject updates whichever exists.
    // The load time is set here too, so that a Time Reloader has a starting point before the first
    // project is read.
    if (reload == ReloadRoute::Direct) {
        directReloader_ = std::make_unique<DirectTimeReloaderHost>(
            [this](const std::string& path) { return openDirectly(path); });
        directReloader_->setProjectLoadTime(clock_.localTime());
        env_.symptoms.reloader = directReloader_.get();
    } else {
        busReloader_ = std::make_unique<MessageBusReloaderHost>(relay_);
        busReloader_->setProjectLoadTime(clock_.localTime());
        env_.symptoms.reloader = busReloader_.get();
    }
    rebuildStages();
    engine_ = std::make_unique<Engine>(state_, env_);
}

// Users stop before what they use. The OSC endpoint works with remoteInput_ and remoteSchedule_,
// which are members, and the cycle works with the capture and the outputs, so these two end first.
// The bus is detached last, so reports made while the devices close can still get through.
Show::~Show() {
    if (devices_.osc) {
        devices_.osc->stopListening();
        devices_.osc->stopSending();
    }
    if (engine_)
        engine_->stop();
    if (capture_)
        capture_->Stop();
    // The sets still with the hand-over are stopped when it goes.
    liveNetwork_.stop();
    usb_->OpenInput(-1);
    usb_->CloseInterfaces();
    relay_.attach(nullptr);
}

// Replaces the show's own stages and points the environment at the set to use. The cycle is left
// stopped afterwards; starting it again is up to the caller.
void Show::rebuildStages() {
    // The running cycle works with the stages: they change only while it is stopped.
    if (engine_)
        engine_->stop();
    ProductionParts parts;
    parts.analysis = &analysis_;
    // A source given by the program wins over the capture. With neither, captureBlocks_ is empty
    // and the stages get null.
    parts.audio = devices_.audio ? devices_.audio : captureBlocks_.get();
    parts.usb = usb_.get();
    parts.speed = &speed_;
    parts.lpt = lpt_.get();
    parts.sound = devices_.player;
    // The stages get the hand-over, not the set of outputs in it, so network outputs can be
    // exchanged without building new stages.
    parts.network = &network_;
    stages_ = std::make_unique<ProductionStages>(parts);
    // The own stages are built even when others replace them, so stages() has an object to return
    // and useStages can go back to them.
    env_.stages = stagesOverride_ ? stagesOverride_ : stages_.get();
}

void Show::setNetworkOutputs(std::unique_ptr<NetworkOutputs> outputs) {
    network_.install(std::move(outputs));
}

void Show::openNetworkOutputs(const std::vector<NetworkOutputConfig>& extra, bool withKept,
                              const std::function<void(const std::string&)>& report) {
    setNetworkOutputs(OpenNetworkOutputs(extra, programDirectory_, withKept, report, devices_.ola));
}

void Show::startNetworkOutputs(const std::vector<NetworkOutputConfig>& extra,
                               const std::function<void(const std::string&)>& report) {
    // Kept outputs come first and the extra ones follow: with two kept and one extra, the extra
    // one has index 2. The log and the sACN source are set before start, so they already apply
    // when the outputs open.
    KeptNetworkOutputs kept = LoadKeptNetworkOutputs(programDirectory_, report);
    kept.outputs.insert(kept.outputs.end(), extra.begin(), extra.end());
    liveNetwork_.setLog(report);
    liveNetwork_.setSacnSource(kept.source);
    liveNetwork_.start(std::move(kept.outputs));
}

void Show::useStages(CycleStages& stages) {
    // Handing in the show's own stages means "no override". Their address must not be stored,
    // because rebuildStages destroys that object and makes a new one, which would leave the
    // pointer dangling.
    stagesOverride_ = &stages == stages_.get() ? nullptr : &stages;
    rebuildStages();
}

void Show::setDebugRows(DebugInfoRows* rows) {
    analysis_.setDebugRows(rows);
    env_.symptoms.debugRows = rows;
}

// --- Start-up ----------------------------------------------------------------------------------

ConfigReadResult Show::readConfig() {
    // The file is read straight into config_, so the call below assigns config_ to itself, which
    // changes nothing. It is made for the range check and the statistics interval, and it runs
    // whatever the read returned.
    const ConfigReadResult result = ReadConfig(programDirectory_, config_);
    useConfig(config_);
    return result;
}

void Show::useConfig(const ConfigData& config) {
    config_ = config;
    // Modes 0 to 4 are accepted and anything else becomes 0, which chooseOutputMode takes as
    // "nothing configured": 4 stays 4, while 7 and -1 become 0.
    if (config_.outputMode > 4 || config_.outputMode < 0)
        config_.outputMode = 0;
    // Kept apart because collectConfig later overwrites config_.outputMode with the mode in use.
    configuredMode_ = config_.outputMode;
    log_.setInterval(config_.statisticsInterval);
}

int Show::openOutputs() {
    lpt_->SelectLptPort(config_.parallelPort);
    UsbDmxInterface& usb = *usb_;
    // The ids and windows are set before OpenInterfaces, so they are in place when it opens. It
    // also receives interfaces_, the list by which collectConfig turns the driver's indexes back
    // into ids.
    usb.out1Id = config_.out1Id;
    usb.out2Id = config_.out2Id;
    usb.inId = config_.inId;
    // OUT 2 is optional: an id of 0 or below leaves it disabled.
    usb.out2Enabled = config_.out2Id > 0;
    // The output windows and the receive settings of the last run; the driver bounds values
    // outside their ranges where it uses them.
    usb.out1First.store(config_.out1First);
    usb.out1Last.store(config_.out1Last);
    usb.out2First.store(config_.out2First);
    usb.out2Last.store(config_.out2Last);
    usb.input.receiveCount.store(config_.receiveCount);
    usb.input.receiveFirst.store(config_.receiveFirst);
    usb.input.filterOn.store(config_.filterOn != 0);
    usb.input.rejectValue.store(config_.rejectValue);
    usb.input.rejectSlot.store(config_.rejectSlot);
    // The driver's own switch, which the cycle sends by, stays off until enableOutput.
    const int opened = usb.OpenInterfaces(interfaces_);
    // DMX IN of the last run, here so that a program without menus receives too.
    usb.OpenStoredInput();
    return opened;
}

void Show::applyAnalysisConfig() {
    AudioGainSettings& settings = analysis_.settings();
    settings.inputMultiply.store(config_.inputVolume);
    // Without Auto Volume the gain is fixed, as the audio settings window does it.
    settings.maxGain.store(config_.autoVolume != 0 ? config_.maxGain : -1);
    settings.autoEqualizer.store(config_.autoEqualizer != 0);
    analysis_.gain().adaptThreshold = config_.adaptThreshold;
    NoSignalWatch& watch = analysis_.watch();
    // Without a capture there is no second recording input to fall back on.
    watch.reserveInput.store(capture_ ? config_.reserveInput : -1);
    watch.silenceLimit = config_.silenceLimit;
    if (capture_)
        capture_->setLowLatency(keptLowLatency());
}

void Show::setRealtimeGrant(RealtimeGrant* grant) {
    engine_->setRealtimeGrant(grant);
    if (devices_.sound)
        devices_.sound->setRealtimeGrant(grant);
}

ThreadScheduling Show::captureScheduling() const {
    if (!devices_.sound)
        return {ThreadScheduling::Kind::Normal, 0, "no sound input"};
    return devices_.sound->captureScheduling();
}

// The settings file is loaded anew on each call, so a change written meanwhile is seen. A missing
// value counts as 0, and any other number than 0 means on.
bool Show::keptLowLatency() const {
    SettingsFile settings;
    settings.load(SettingsFile::PathIn(programDirectory_));
    return settings.integer(kSettingsSection, kLowLatencyAnalysis).value_or(0) != 0;
}

bool Show::startSound(const QueueMessageFn& queue, std::string& startLog) {
    if (!capture_)
        return false;
    if (capture_->StartRecord(config_.soundDevice, config_.inputLine) == 0)
        return true;
    // The warnings setting silences only the queued boxes; the start log gets the text either way.
    if (config_.warningsOn)
        queue("Could not set sound device.", "Sound");
    startLog += "Could not set sound device.\n";
    // The zeros are written before the second attempt and stay in config_ even when that fails.
    // collectConfig does not touch these two fields.
    config_.soundDevice = 0;
    config_.inputLine = 0;
    if (capture_->StartRecord(0, 0) == 0) {
        if (config_.warningsOn)
            queue("Default sound device is used.", "Sound");
        startLog += "Default sound device is used.\n";
        return true;
    }
    startLog += "Could not set DEFAULT sound device!!!\n\n";
    return false;
}

int Show::chooseOutputMode(double measuredMs) {
    // Both limits belong to the range: 17.0, 20.0 and 23.0 ms give kOutputMode256, while 15.6 or
    // 31 ms give kOutputMode380. A configured mode of 3 makes the result 3 whatever was measured.
    int mode = measuredMs >= 17.0 && measuredMs <= 23.0 ? kOutputMode256 : kOutputMode380;
    if (config_.outputMode != 0)
        mode = config_.outputMode;
    engine_->SetOutputMode(mode);
    return mode;
}

void Show::resetTables() {
    {
        // The inner block ends the table's lock before the speed tables and slot averages are
        // reset; the lock covers only the table.
        auto guard = table_.lock();
        ClearTableAtStartUp(*guard);
    }
    speed_.Reset();
    state_.slotAverage.fill(0.0f);
}

void Show::enableOutput(int interfaces) {
    usb_->interfaceEnabled.store(interfaces);
}

// --- Shut-down ---------------------------------------------------------------------------------

ConfigData& Show::collectConfig() {
    // This is the mode that ran, not the one asked for. If the timing test chose 2, then 2 is
    // stored here while configuredMode() still returns 0.
    config_.outputMode = static_cast<std::int32_t>(state_.outputMode.load());
    config_.statisticsInterval = log_.interval();
    config_.parallelPort = lpt_->lptPortSetting;
    const UsbDmxInterface& usb = *usb_;
    // Without any interface found this run, the assignments of the last run stay for the next.
    if (usb.deviceCount.load() > 0) {
        config_.out1Id = InterfaceIdAt(interfaces_, usb.out1Index.load());
        config_.out2Id = InterfaceIdAt(interfaces_, usb.out2Index.load());
        config_.inId = InterfaceIdAt(interfaces_, usb.inIndex.load());
    }
    config_.out1First = usb.out1First.load();
    config_.out1Last = usb.out1Last.load();
    config_.out2First = usb.out2First.load();
    config_.out2Last = usb.out2Last.load();
    config_.receiveCount = usb.input.receiveCount.load();
    config_.receiveFirst = usb.input.receiveFirst.load();
    config_.filterOn = usb.input.filterOn.load() ? 1 : 0;
    config_.rejectValue = usb.input.rejectValue.load();
    config_.rejectSlot = usb.input.rejectSlot.load();
    config_.adaptThreshold = analysis_.gain().adaptThreshold;
    // Without a capture applyAnalysisConfig put -1 into the watch. Copying that back would lose
    // the user's choice: a configured reserve input of 2 stays 2 after a run without sound.
    if (capture_)
        config_.reserveInput = analysis_.watch().reserveInput.load();
    config_.silenceLimit = analysis_.watch().silenceLimit;
    return config_;
}

void Show::stopDevices() {
    {
        // The lock must be gone before engine_->stop() below. A cycle still waiting for the table
        // could not end while this thread held it and waited for the cycle.
        auto guard = table_.lock();
        guard->setCount(0);
    }
    usb_->OpenInput(-1);
    engine_->stop();
    clock_.sleepMs(30);
    // Released only after the cycle has stopped, since the stages send through this object.
    lpt_->CloseLpt();
}

// --- Projects ----------------------------------------------------------------------------------

bool Show::loadProject(const std::string& path, const ProjectReadOptions& options,
                       ProjectReadInfo* info) {
    // A failed read returns here, so the DJ bank and the reloaders' load time stay as they were.
    if (!LoadProject(path, options, table_, records_, info))
        return false;
    // An insert leaves the bank alone, so the button that is playing goes on. A full load replaces
    // all buttons, their switched-on state included.
    if (!options.insert)
        publishDjButtons();
    // Time Reloaders measure from the moment the project was read.
    const LocalTime now = clock_.localTime();
    if (busReloader_)
        busReloader_->setProjectLoadTime(now);
    if (directReloader_)
        directReloader_->setProjectLoadTime(now);
    return true;
}

bool Show::saveProject(const std::string& path) {
    // While the show runs, the receive window lives in the driver and the DJ buttons in the bank.
    // Without these two copies the file would get the values records_ held before, such as those
    // of the last load.
    storeReceiveWindow();
    collectDjButtons();
    return SaveProject(path, table_, records_);
}

// The Direct reloader host calls this, so the load and the report both run on the thread that
// asked for the switch. The report is called for a failed load too.
bool Show::openDirectly(const std::string& path) {
    const bool opened = loadProject(path, ProjectReadOptions{});
    if (directReport_)
        directReport_(path, opened);
    return opened;
}

// Copies the whole array over the bank but leaves the current button's index as it is.
void Show::publishDjButtons() {
    djButtons_.with(
        [this](std::array<DjButton, kDjButtons>& buttons, int&) { buttons = records_.djButtons; });
}

void Show::collectDjButtons() {
    djButtons_.with([this](std::array<DjButton, kDjButtons>& buttons, int&) {
        // The switched-on marks are cleared in the copy only, so saving does not interrupt a
        // button that is playing.
        records_.djButtons = buttons;
        // The project keeps the set, not what happened to play when it was saved.
        for (DjButton& button : records_.djButtons)
            button.active = 0;
    });
}

void Show::storeReceiveWindow() {
    records_.receiveCount = usb_->input.receiveCount.load();
    records_.receiveFirst = usb_->input.receiveFirst.load();
}

// --- DJ buttons --------------------------------------------------------------------------------

std::string Show::toggleDjButton(int index) {
    if (index < 0 || index >= kDjButtons)
        return {};
    std::string project;
    djButtons_.with([&](std::array<DjButton, kDjButtons>& buttons, int& current) {
        // The button becomes the current one even when it has no file and cannot be switched on.
        current = index;
        DjButton& button = buttons[static_cast<std::size_t>(index)];
        // A button without a file has nothing to play and stays off.
        const bool on = !button.active && !button.fileName.empty();
        // This also clears the chosen button, so its new state had to be worked out above. With
        // button 5 on, a request for 3 switches 5 off and starts 3 from the beginning; a second
        // request for 3 finds it on and leaves all off.
        for (DjButton& other : buttons)
            other.active = 0;
        button.active = on ? 1 : 0;
        if (on)
            button.restart = 1;
        // Only the path is taken out here. Opening the project would come back to the bank through
        // publishDjButtons, so the caller does it after this access has ended.
        if (on && button.content == kDjProject) {
            button.active = 0;
            project = button.fileName;
        }
    });
    return project;
}

void Show::stepDjButton() {
    djButtons_.with([](std::array<DjButton, kDjButtons>& buttons, int&) {
        for (DjButton& button : buttons) {
            if (button.active) {
                button.level = 1;
                return;
            }
        }
    });
}

bool Show::djButtonOn(int index) {
    if (index < 0 || index >= kDjButtons)
        return false;
    return djButtons_.with([index](std::array<DjButton, kDjButtons>& buttons, int&) {
        return buttons[static_cast<std::size_t>(index)].active != 0;
    });
}

// --- Remote control ----------------------------------------------------------------------------

std::string Show::useOsc(const OscSettings& osc) {
    // The settings are kept even when nothing can be opened, so oscSettings() shows what was asked
    // for, not what works.
    osc_ = osc;
    // The cycle stops leaving beats before the old connection ends. The feed is switched on again
    // only at the bottom, once sending has been set up.
    remoteFeed_.setActive(false);
    if (!devices_.osc)
        return osc.enabled ? "OSC is not available in this program" : "";
    OscEndpoint& endpoint = *devices_.osc;
    endpoint.stopListening();
    endpoint.stopSending();
    if (!osc.enabled)
        return "";
    std::uint32_t address = 0;
    SenderFilter allowed;
    std::string error = OscReceiveAddress(osc.interfaceName, address);
    if (error.empty())
        error = OscAllowedSenders(osc.interfaceName, osc.acceptFrom, allowed);
    // A negative port means sending only, so a problem with the receiving interface or the allowed
    // senders no longer matters and is dropped.
    if (osc.port < 0) {
        error.clear();
    } else if (error.empty()) {
        error = endpoint.listen(address, static_cast<std::uint16_t>(osc.port), std::move(allowed),
                                remoteInput_);
        if (!error.empty())
            error = "OSC cannot receive on port " + std::to_string(osc.port) + ": " + error;
    } else {
        error = "OSC cannot receive: " + error;
    }
    // Receiving and sending are set up independently: a port that cannot be opened does not keep
    // the beats from being sent.
    if (osc.output.empty())
        return error;
    std::string host;
    int port = 0;
    std::string sendError = ParseOscTarget(osc.output, host, port);
    if (sendError.empty()) {
        // The name is looked up by the endpoint's sending thread: a slow name service must not
        // hold up the window.
        OscReceiver receiver{host, static_cast<std::uint16_t>(port),
                             devices_.resolve ? devices_.resolve : ResolveIpv4Fn(ResolveIpv4)};
        // Safe to reset at this point because stopSending above ended the earlier use; sendTo then
        // hands the schedule to the endpoint again.
        remoteSchedule_.restart();
        sendError = endpoint.sendTo(std::move(receiver), remoteSchedule_);
    }
    // Problems of both directions are returned in one text, the receiving one first and "; "
    // between them.
    if (sendError.empty())
        remoteFeed_.setActive(true);
    else
        error +=
            (error.empty() ? "" : "; ") + ("OSC cannot send to " + osc.output + ": ") + sendError;
    return error;
}

std::string Show::oscSendProblem() const {
    return devices_.osc && osc_.enabled && !osc_.output.empty() ? devices_.osc->sendProblem() : "";
}

std::uint16_t Show::oscPort() const {
    return devices_.osc && osc_.enabled ? devices_.osc->listeningPort() : 0;
}

bool Show::applyRemote(const RemoteCommand& command, std::string& project) {
    // Called for each command before its action is looked at, so a command refused further down
    // has been counted as taken too.
    remoteInput_.taken();
    switch (command.action) {
        case RemoteAction::Run:
        case RemoteAction::Stop:
            setPaused(command.action == RemoteAction::Stop);
            return true;
        case RemoteAction::Blackout:
            setBlackout(command.on);
            return true;
        case RemoteAction::Hold:
            // A held frame stays held: only a change of the switch captures again.
            if (holding() != command.on)
                setHold(command.on);
            return true;
        case RemoteAction::DjButton:
            // toggleDjButton can only flip, so an on or off command acts just when the state
            // differs. A repeated "on" for a playing button would otherwise switch it off. A
            // project button is left off after its press, so each "on" for it returns its file
            // again.
            if (command.toggle || djButtonOn(command.index) != command.on)
                project = toggleDjButton(command.index);
            return true;
        case RemoteAction::Tap:
        case RemoteAction::Bpm: {
            ManualBpm& manual = shared_.tempo.manual;
            // The manual tempo has to exist before it can take a tap or a text, and no window may
            // have created it yet.
            if (!manual.exists())
                manual.created(clock_);
            // As the window does it: the tempo hears of the text its own tap made, and leaves it.
            if (command.action == RemoteAction::Tap)
                manual.editChanged(manual.tap(clock_));
            else if (command.bpm > 0.0f)
                manual.editChanged(ManualBpm::formatTempo(command.bpm));
            // A tap or a positive tempo switches the manual tempo on. A tempo of 0 or less leaves
            // its text alone and switches it off: 120 sets and uses 120, and a following 0 only
            // ends its use.
            manual.setUseManual(command.action == RemoteAction::Tap || command.bpm > 0.0f);
            return true;
        }
        case RemoteAction::SymptomMute:
        case RemoteAction::SymptomForce: {
            // The lock lasts just for this comparison. Rows count from 0, so with 10 rows index 9
            // passes and 10 is refused.
            if (command.index >= table_.lock()->count()) {
                remoteInput_.refused();
                return false;
            }
            // Without a list the remote's row buttons are the row controls.
            rowStates_.setRowControls(true);
            // The new state is derived from the row's present one, so the command changes that
            // state instead of simply replacing it.
            rowStates_.set(command.index, RemoteRowState(rowStates_.get(command.index), command));
            return true;
        }
    }
    // Every case above returns, so only a value that none of them names gets here, and nothing is
    // done for it.
    return false;
}

// --- Devices -----------------------------------------------------------------------------------

void Show::superviseDevices() {
    if (capture_)
        capture_->superviseDevice(clock_.tickMs());
}

void Show::returnToMainInput() {
    // The input is switched back before the watch is reset, so the watch starts over with the main
    // input selected. Without a capture only the watch is reset.
    if (capture_)
        capture_->selectMainInput();
    analysis_.resetWatch();
}

void Show::postFailure(FailureReport report) {
    // The analysis calls this on the cycle thread, so the report is posted as a message and
    // whoever shows it does so on the receiving side.
    relay_.post(Message{report});
}

void Show::appendStatisticText(const char* first, const char* second) {
    relay_.post(Message{StatisticText{first, second}});
}

}  // namespace tarvolin
