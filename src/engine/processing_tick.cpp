#include "engine/processing_tick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/audio_analysis.h"
#include "engine/beat_phase_lock.h"
#include "engine/cycle_statistics.h"
#include "engine/dj_button_bank.h"
#include "engine/link_tempo.h"
#include "engine/message_bus.h"
#include "engine/remote_feed.h"
#include "platform/clock.h"
#include "platform/sound_devices.h"
#include "symptoms/evaluation_context.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/slot_loop.h"
#include "symptoms/slot_output.h"
#include "symptoms/symptom_table.h"
#include "symptoms/tempo_trackers.h"

namespace tarvolin {

namespace {

constexpr const char* kDmxInTarget = "DMX IN";

double ticksToMs(EngineClock& clock, std::int64_t ticks) {
    return clock.counterToMs(ticks);
}

// Alive even while paused, so the watchdog stays quiet during a Stop. False while paused.
bool markAlive(EngineState& state) {
    state.aliveFlag.store(true, std::memory_order_relaxed);
    return !state.paused.load(std::memory_order_relaxed);
}

// The early rule, judged against the cycle's own deadline: the timer says when the cycle was
// due, or the cycle keeps its own schedule of one period after the previous deadline (which
// starts afresh after a stall of more than a period). A cycle more than 3 ms ahead of its
// deadline is a burst and does not send; it leaves the schedule where it was.
void scheduleCycle(EngineState& state, EngineClock& clock, int periodMs) {
    const std::int64_t periodTicks = periodMs * clock.counterFrequency() / 1000;
    std::int64_t due = state.tNextCycleDue;
    if (state.dueFromTimer) {
        due = *state.dueFromTimer;
        state.dueFromTimer.reset();
    } else if (state.cyclesStarted == 1 || state.tCycleStart > due + periodTicks) {
        due = state.tCycleStart;
    }
    state.tCycleDue = due;
    const double aheadMs = ticksToMs(clock, due - state.tCycleStart);
    state.remainingMs = static_cast<int>(aheadMs);
    if (aheadMs > 3.0) {
        state.mayOutput = false;
        state.tNextCycleDue = due;
    } else {
        state.tNextCycleDue = due + periodTicks;
    }
}

// A cycle that overlaps the previous one, or fires more than 3 ms before its deadline, still
// analyses but must not send. The very first cycle has no previous start and counts as on time.
void measureCycleStart(EngineState& state, EngineClock& clock) {
    state.mayOutput = !state.inCycle.exchange(true, std::memory_order_acq_rel);
    const int periodMs = state.periodMs.load(std::memory_order_relaxed);
    state.tCycleStart = clock.counter();
    // This cycle's deadline was moved by what the previous cycle asked for.
    state.deadlineShiftNs = state.nextDeadlineShiftNs;
    state.nextDeadlineShiftNs = 0;
    if (state.cyclesStarted == 0) {
        state.cycleIntervalMs = periodMs;
    } else {
        state.cycleIntervalMs = ticksToMs(clock, state.tCycleStart - state.tPrevCycleStart);
    }
    ++state.cyclesStarted;
    scheduleCycle(state, clock, periodMs);
    state.tPrevCycleStart = clock.counter();
    state.tAnalysisStart = state.tPrevCycleStart;
}

// A "Reset" of the window counts the analysis cycles from 1 again; "Now" of the audio settings
// lets the automatic gain's reference jump to the current level.
void analyse(EngineState& state, CycleEnvironment& env) {
    if (state.analysisResetRequested.exchange(false, std::memory_order_acq_rel))
        state.analysis.cycleCount = 0;
    if (state.gainReferenceRequested.exchange(false, std::memory_order_acq_rel))
        env.stages->adoptGainReference();
    env.stages->prepareAudio(state);
    env.stages->computeBandLevels(state);
}

// The locator reads the whole snapshot, no more.
static_assert(OnsetLocator::kSamples == kAudioBlockSamples);

// Low-latency analysis: where this cycle's samples hold a kick, how old it is, and how far that
// moves the next deadline. An early cycle was never scheduled and moves nothing.
void leanOnBeat(EngineState& state, CycleEnvironment& env) {
    BeatLean* lean = env.beatLean;
    if (!lean)
        return;
    const SampleDelivery& delivery = state.audioDelivery;
    if (!delivery.known) {
        lean->reset();
        return;
    }
    // scheduleCycle leaves an early cycle's next deadline where it was.
    const bool early = state.tNextCycleDue == state.tCycleDue;
    if (early)
        return;
    EngineClock& clock = *env.clock;
    const OnsetSighting seen =
        lean->onsets.look(state.audioSnapshot.data(), delivery.endIndex, state.analysis.beat);
    std::int64_t ageNs = 0;
    BeatPhaseLock::Sighting sighting = BeatPhaseLock::Sighting::None;
    if (seen.kind == OnsetSighting::Kind::Inside) {
        sighting = BeatPhaseLock::Sighting::Onset;
        const double sinceDelivery = ticksToMs(clock, state.tCycleStart - delivery.deliveredAt);
        const int after = OnsetLocator::kSamples - seen.position;
        ageNs = std::llround(sinceDelivery * 1e6) +
                static_cast<std::int64_t>(after) * 1'000'000'000 / kCaptureRate;
    } else if (seen.kind == OnsetSighting::Kind::Before) {
        sighting = BeatPhaseLock::Sighting::Late;
    }
    const std::int64_t periodNs =
        static_cast<std::int64_t>(state.periodMs.load(std::memory_order_relaxed)) * 1'000'000;
    const std::int64_t shift = lean->lock.cycle(sighting, ageNs, periodNs);
    state.nextDeadlineShiftNs = shift;
    // Whoever keeps the schedule without a timer (render) finds the next deadline moved too.
    state.tNextCycleDue += clock.nsToCounter(shift);
}

// Plays the test tone and measures until the input is loud. A reset asked for by the window
// thread starts the measurements afresh.
void runLatencyTest(EngineState& state, CycleEnvironment& env) {
    EngineClock& clock = *env.clock;
    if (state.latencyResetRequested.exchange(false)) {
        state.latencyMinMs = 1000.0;
        state.latencyMaxMs = 0;
        state.latencyAvgMs = 0;
    }
    if (!state.latencyTestOn.load(std::memory_order_relaxed)) {
        state.toneStarted = false;
        return;
    }
    if (!state.toneStarted) {
        env.stages->playSound(kLatencyToneFile);
        state.tToneStart = clock.counter();
        state.toneStarted = true;
    }
    if (state.analysis.volume > 50.0f && state.toneStarted) {
        state.tToneHeard = clock.counter();
        const double latency = ticksToMs(clock, state.tToneHeard - state.tToneStart);
        state.latencyAvgMs =
            state.latencyAvgMs == 0 ? latency : (latency + 20.0 * state.latencyAvgMs) / 21.0;
        state.latencyMinMs = std::min(state.latencyMinMs, latency);
        state.latencyMaxMs = std::max(state.latencyMaxMs, latency);
        state.toneStarted = false;
        env.stages->stopAllSounds();
        clock.sleepMs(static_cast<int>(2.0 * state.latencyAvgMs));
    }
}

// Symptoms aimed at "DMX IN" play the newest received frame as their scene, also while the
// window thread is too busy to store it in its copy.
void playDmxInTargets(SymptomTableData& table, const DmxUniverse& frame) {
    const int count = std::min(table.count(), kMaxSymptoms);
    for (int n = 1; n <= count; ++n) {
        SymptomSlot& slot = table.entry(n);
        if (slot.targetName == kDmxInTarget)
            slot.scene = frame;
    }
}

// The cycle's start on the engine clock in microseconds, the time Link's timeline is read at.
std::int64_t cycleStartMicros(const EngineState& state, EngineClock& clock) {
    // Counted as EngineClock::counterMicroseconds counts, which the Link adapter maps from.
    const std::int64_t freq = clock.counterFrequency();
    if (freq % 1'000'000 == 0)
        return state.tCycleStart / (freq / 1'000'000);
    return static_cast<std::int64_t>(ticksToMs(clock, state.tCycleStart) * 1000.0);
}

// A followed Link session's beat for BPM III, taken once before the symptoms.
void followLink(EngineState& state, CycleEnvironment& env) {
    if (env.link && env.symptoms.shared)
        env.link->beforeSymptoms(cycleStartMicros(state, *env.clock), env.symptoms.shared->tempo);
}

// The slot loop over the project's symptoms, in list order.
void runSymptoms(EngineState& state, CycleEnvironment& env) {
    ++state.cycleCounter;
    if (state.dmxInputFrames.take(state.dmxInputTaken))
        state.dmxInput = state.dmxInputTaken.channels;
    SymptomWiring& wiring = env.symptoms;
    if (!wiring.table)
        return;
    // The window side's edits and a project read off the cycle thread arrive here, as a ready
    // table.
    wiring.table->takeEdits();
    playDmxInTargets(wiring.table->cycleData(), state.dmxInput);
    EvaluationContext context;
    context.analysis = &state.analysis;
    context.spectrum = &state.spectrum;
    context.prevSpectrum = &state.prevSpectrum;
    context.spectrumSnapshot = &state.spectrumSnapshot;
    context.audioBlock = &state.audioSnapshot;
    context.dmxInput = &state.dmxInput;
    context.workUniverse = &state.workUniverse;
    context.clock = env.clock;
    context.shared = wiring.shared;
    context.debugRows = wiring.debugRows;
    context.periodMs = state.periodMs.load(std::memory_order_relaxed);
    context.reloader = wiring.reloader;
    SlotLoopEnvironment loop;
    loop.context = &context;
    loop.evaluators = wiring.evaluators;
    loop.rows = wiring.rows;
    loop.cycleCounter = &state.cycleCounter;
    RunSlotLoop(wiring.table->cycleData(), loop);
}

// While someone listens to the show's beats, BPM III runs every cycle (once: a BPM III symptom
// may have run it already) and the cycle leaves its beat, tempo and the levels in the feed.
void feedRemote(EngineState& state, CycleEnvironment& env) {
    if (!env.remote || !env.remote->active() || !env.symptoms.shared || !env.clock)
        return;
    TempoTrackers& tempo = env.symptoms.shared->tempo;
    RunBpm3(tempo.bpm3, tempo.manual, state.analysis, *env.clock,
            state.periodMs.load(std::memory_order_relaxed));
    env.remote->publish(tempo.bpm3.bpm3Beat, tempo.bpm3.tempoBpm, state.analysis);
}

// A led Link session hears BPM III's tempo of this cycle, before its once-per-cycle marks end.
void leadLink(EngineState& state, CycleEnvironment& env) {
    if (env.link && env.symptoms.shared)
        env.link->afterSymptoms(cycleStartMicros(state, *env.clock), env.symptoms.shared->tempo);
}

// The tempo trackers' once-per-cycle marks end with the slot loop; the speed limit then sees
// only the symptoms' output, not the manual sources.
void limitSpeed(EngineState& state, CycleEnvironment& env) {
    if (env.symptoms.shared)
        env.symptoms.shared->tempo.clearCycleMarks();
    env.stages->applySpeedLimit(state.workUniverse, state.prevOutput);
}

// The player entry 55 plays the DJ buttons' and the scene window's chases. Without a table
// there is no player, and chases play nothing.
void resetPlayer(CycleEnvironment& env) {
    if (!env.symptoms.table)
        return;
    ResetPlayState(env.symptoms.table->cycleData().player().playState);
}

// Plays `chase` through entry 55 with the chase flags and factor 1.0; returns the step reached.
std::int32_t playThroughPlayer(EngineState& state, CycleEnvironment& env, const ChaseData& chase,
                               std::uint8_t level) {
    if (!env.symptoms.table)
        return 1;
    SymptomSlot& player = env.symptoms.table->cycleData().player();
    player.params[kModeFlags] = static_cast<float>(kChaseMode | kInvertedOutput);
    ApplySlotOutput(player, chase, level, 1.0f, state.workUniverse,
                    state.periodMs.load(std::memory_order_relaxed));
    return player.playState.playStep;
}

// The DJ button switched last, when it is on and the scene window does not play its scene solo,
// as the window side last handed it over.
void applyDjButton(EngineState& state, CycleEnvironment& env) {
    if (!env.djButtons)
        return;
    const DjCycleButton& button = env.djButtons->takeCurrent();
    if (button.index < 0 || !button.active || (state.live.liveSceneOn && state.live.liveExclusive))
        return;

    if (button.solo)
        state.workUniverse.fill(0);
    if (button.content == kDjScene) {
        for (int c = 0; c < kDmxChannels; ++c) {
            if (button.scene[c] > 0)
                state.workUniverse[c] = button.scene[c];
        }
    } else if (button.content == kDjChase && !state.live.liveChaseOn) {
        if (env.djButtons->takeRestart(button))
            resetPlayer(env);
        const std::uint8_t level = env.djButtons->takeStep(button) ? button.stepLevel : 255;
        env.djButtons->reportStep(button.index, playThroughPlayer(state, env, button.chase, level));
    }
}

// The scene window's scene, over the symptoms and the DJ button.
void applyLiveScene(EngineState& state) {
    if (!state.live.liveSceneOn)
        return;
    for (int c = 0; c < kDmxChannels; ++c) {
        if (state.live.liveScene[c] > 0 || state.live.liveExclusive)
            state.workUniverse[c] = state.live.liveScene[c];
    }
}

// The scene window's chase, last of all: it starts from its beginning each time it is switched
// on.
void applyLiveChase(EngineState& state, CycleEnvironment& env) {
    if (!state.live.liveChaseOn) {
        state.firstChasePlay = true;
        return;
    }
    if (state.firstChasePlay) {
        resetPlayer(env);
        state.firstChasePlay = false;
    }
    if (state.live.liveExclusive)
        state.workUniverse.fill(0);
    playThroughPlayer(state, env, state.live.liveChase, 255);
}

// The manual sources in merge order: the DJ button, then the scene window's scene and chase, as
// the window thread last handed them over.
void applyManualSources(EngineState& state, CycleEnvironment& env) {
    state.liveHandover.take(state.live);
    applyDjButton(state, env);
    applyLiveScene(state);
    applyLiveChase(state, env);
}

void measureAnalysisEnd(EngineState& state, EngineClock& clock) {
    state.tAnalysisEnd = clock.counter();
    state.analysisMs = ticksToMs(clock, state.tAnalysisEnd - state.tAnalysisStart);
    state.tOutputStart = clock.counter();
}

// A hold already running wins over the blackout; a hold requested during a blackout captures the
// dark frame.
void applyBlackoutAndHold(EngineState& state) {
    if (state.blackoutState.load(std::memory_order_relaxed) == kBlackoutOn)
        state.workUniverse.fill(0);
    std::uint8_t hold = state.holdState.load(std::memory_order_acquire);
    if (hold == kHoldHolding) {
        state.workUniverse = state.holdUniverse;
    } else if (hold == kHoldCapture) {
        state.holdUniverse = state.workUniverse;
        // The window may have released the request meanwhile; then nothing is held.
        state.holdState.compare_exchange_strong(hold, kHoldHolding, std::memory_order_acq_rel);
    }
    state.sentFrame = state.workUniverse;
}

// Sends, or sleeps so that the timing resembles a cycle that sent. The network receivers get the
// same frames as the USB interfaces, and none from an early or overlapping cycle. Then the
// interface's error is posted once for the log, and channels 1..5 go to the parallel port.
void send(EngineState& state, CycleEnvironment& env) {
    CycleStages& stages = *env.stages;
    EngineClock& clock = *env.clock;
    if (state.mayOutput)
        stages.sendNetworkFrame(state.sentFrame);
    state.usbOutputOff = stages.usbOutputEnabled() == 0;
    if (!state.usbOutputOff) {
        if (state.mayOutput) {
            stages.sendFrame(state.outputMode.load(std::memory_order_relaxed), state.sentFrame);
        } else {
            clock.sleepMs(state.remainingMs);
        }
    } else {
        clock.sleepMs(state.periodMs.load(std::memory_order_relaxed) - 10);
    }
    if (const std::int32_t error = stages.lastError(); error != 0) {
        if (env.bus)
            env.bus->post(Message{UsbWriteStatus{error}});
        stages.resetLastError();
    }
    stages.writeLptLights(state.sentFrame);
}

// The list's level bars.
void updateSlotDisplay(EngineState& state, CycleEnvironment& env) {
    if (!env.symptoms.table) {
        state.slotDisplay.fill(0);
        return;
    }
    UpdateSlotDisplay(env.symptoms.table->cycleData(), state.slotDisplay);
}

// The graph windows' snapshot, written in place while a window reads it: no copy of the whole
// snapshot, no allocation.
void publishGraphs(EngineState& state, CycleEnvironment& env) {
    if (env.symptoms.shared && env.symptoms.shared->riseDisplay.shown)
        state.graphs.markRiseShown();
    if (!state.graphs.hasReaders())
        return;
    GraphSnapshot& graphs = state.graphs.back();
    graphs.cycleNumber = state.report.cycleNumber;
    graphs.spectrum = state.spectrum;
    graphs.soundBlock = state.audioSnapshot;
    graphs.gainedLevel = state.report.gainedLevel;
    graphs.sentFrame = state.sentFrame;
    if (env.symptoms.table) {
        const SymptomTableData& table = env.symptoms.table->cycleData();
        for (std::size_t e = 0; e < graphs.slotParams.size(); ++e) {
            graphs.slotParams[e] = table.entries[e].params;
            graphs.slotIdentity[e] =
                e >= 1 && static_cast<int>(e) <= table.count() ? table.entries[e].identity : 0;
        }
    }
    if (env.symptoms.shared)
        graphs.riseDisplay = env.symptoms.shared->riseDisplay.values;
    state.graphs.publish();
}

// The results the windows show, published once, then the cycle-done message.
void publish(EngineState& state, CycleEnvironment& env) {
    updateSlotDisplay(state, env);
    CycleReport& report = state.report;
    report.cycleNumber = ++state.cyclesPublished;
    report.cycleIntervalMs = state.cycleIntervalMs;
    report.analysisMs = state.analysisMs;
    report.outputMs = state.outputMs;
    report.slotDisplay = state.slotDisplay;
    report.slotAverage = state.slotAverage;
    report.sentFrame = state.sentFrame;
    report.analysis = state.analysis;
    report.latencyMinMs = state.latencyMinMs;
    report.latencyMaxMs = state.latencyMaxMs;
    report.latencyAvgMs = state.latencyAvgMs;
    env.stages->reportAnalysis(report);
    if (env.link)
        env.link->report(report);
    if (env.symptoms.shared) {
        report.bpm3Tempo = env.symptoms.shared->tempo.bpm3.tempoBpm;
        report.bpm3Quality = env.symptoms.shared->tempo.bpm3.quality;
    }
    state.publication.publish(report);
    publishGraphs(state, env);
    if (env.bus)
        env.bus->post(Message{CycleDone{}});
}

// Running averages since start-up or the last "Reset", after the publication: the windows see
// the previous cycle's.
void updateSlotAverages(EngineState& state, CycleEnvironment& env) {
    if (!env.symptoms.table)
        return;
    UpdateSlotAverages(env.symptoms.table->cycleData(), state.slotAverage,
                       state.analysis.cycleCount);
}

// The history the next cycle compares against, the output time, and the frame cleared for the
// next cycle.
void finishCycle(EngineState& state, CycleEnvironment& env) {
    EngineClock& clock = *env.clock;
    std::copy(state.spectrum.begin() + 1, state.spectrum.begin() + 255,
              state.prevSpectrum.begin() + 1);
    updateSlotAverages(state, env);
    state.tOutputEnd = clock.counter();
    state.spectrumSnapshot = state.spectrum;
    state.outputMs = ticksToMs(clock, state.tOutputEnd - state.tOutputStart);
    if (env.statistics)
        env.statistics->recordCycle(state, ticksToMs(clock, state.tOutputEnd - state.tCycleStart));
    state.workUniverse.fill(0);
    if (env.symptoms.shared)
        env.symptoms.shared->tempo.clearBpmExpMark();
    state.inCycle.store(false, std::memory_order_release);
}

}  // namespace

void ProcessingTick(EngineState& state, CycleEnvironment& env) {
    if (!markAlive(state)) {
        // A paused cycle keeps its period, and after the pause the kicks are followed afresh.
        state.nextDeadlineShiftNs = 0;
        if (env.beatLean)
            env.beatLean->reset();
        return;
    }
    measureCycleStart(state, *env.clock);
    analyse(state, env);
    leanOnBeat(state, env);
    runLatencyTest(state, env);
    followLink(state, env);
    runSymptoms(state, env);
    feedRemote(state, env);
    leadLink(state, env);
    limitSpeed(state, env);
    applyManualSources(state, env);
    measureAnalysisEnd(state, *env.clock);
    applyBlackoutAndHold(state);
    send(state, env);
    publish(state, env);
    finishCycle(state, env);
}

CycleReport CycleDisplayUpdate(EngineState& state, const DisplayInputs& inputs) {
    const CycleReport report = state.publication.read();

    // 1. Symptom list rows: drawn by the main window from report.slotDisplay.

    // 2. Scene window.
    if (const SceneWindowInputs* scene = inputs.scene; scene && scene->exists) {
        if (scene->visible) {
            state.liveHandover.publish(scene->liveOutput, scene->solo, scene->chasePlay,
                                       scene->scene, scene->chase);
        } else {
            state.liveHandover.stopOutput();
        }
    }

    // 3. Audio setting window: gain settings, and the latency test, which ends (and starts its
    // measurements afresh) when the window is hidden or the test is stopped.
    if (const AudioWindowInputs* audio = inputs.audio; audio && audio->exists) {
        if (inputs.gain) {
            inputs.gain->inputMultiply.store(audio->inputMultiply);
            inputs.gain->maxGain.store(audio->autoVolume ? audio->maxGain : -1);
            inputs.gain->autoEqualizer.store(audio->autoEqualizer);
        }
        const bool wasOn = state.latencyTestOn.load();
        if (audio->testRunning && audio->visible) {
            state.latencyTestOn.store(true);
        } else if (audio->testRunning || wasOn) {
            state.latencyTestOn.store(false);
            if (inputs.sound)
                inputs.sound->stopAll();
            state.latencyResetRequested.store(true);
        }
    }

    // 4. Info Bar: drawn by its window from report.analysis.

    // 5. Timing extremes.
    if (report.cycleNumber != 0) {
        state.cycleIntervalMin = std::min(state.cycleIntervalMin, report.cycleIntervalMs);
        state.cycleIntervalMax = std::max(state.cycleIntervalMax, report.cycleIntervalMs);
        state.analysisMin = std::min(state.analysisMin, report.analysisMs);
        state.analysisMax = std::max(state.analysisMax, report.analysisMs);
        state.outputMin = std::min(state.outputMin, report.outputMs);
        state.outputMax = std::max(state.outputMax, report.outputMs);
    }

    // 6., 7. DMX Output window and keyboard lamps: from report.sentFrame.
    return report;
}

CycleReport CycleDisplayUpdate(EngineState& state, const SceneWindowInputs* sceneWindow) {
    DisplayInputs inputs;
    inputs.scene = sceneWindow;
    return CycleDisplayUpdate(state, inputs);
}

namespace {
// Into `out`, which keeps its storage.
void format(std::string& out, const char* pattern, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    out.assign(text);
}
}  // namespace

void FormatBpmText(double bpm, std::string& text) {
    if (bpm > 0) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "BPM: %d", static_cast<int>(std::lround(bpm)));
        text.assign(digits);
    } else {
        text.assign("BPM: non");
    }
}

void FormatTimingTexts(const EngineState& state, const CycleReport& report, CycleTexts& t) {
    format(t.analysis, "Real-time analysis:      %04.2f us", report.analysisMs * 1000.0);
    format(t.output, "DMX512 output time:  %4.2f ms", report.outputMs);
    format(t.total, "Total time per cycle:   %4.2f ms (%4.1f,%4.1f)", report.cycleIntervalMs,
           state.cycleIntervalMin, state.cycleIntervalMax);
    // The Link line sits with the timing texts and follows as often.
    if (report.linkOn) {
        char text[64];
        std::snprintf(text, sizeof text, "Link: %d peers, %.1f", report.linkPeers,
                      report.linkTempo);
        t.link.assign(text);
    } else {
        t.link.clear();
    }
}

void FormatLatencyText(const CycleReport& report, std::string& text) {
    format(text, "Latency: Min = %4.2f ms, Max = %4.2f ms, Average = %4.2f ms", report.latencyMinMs,
           report.latencyMaxMs, report.latencyAvgMs);
}

CycleTexts FormatCycleTexts(const EngineState& state, const CycleReport& report, double bpm) {
    CycleTexts t;
    FormatTimingTexts(state, report, t);
    FormatBpmText(bpm, t.bpm);
    FormatLatencyText(report, t.latency);
    return t;
}

}  // namespace tarvolin
