#include "engine/processing_tick.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/audio_analysis.h"
#include "engine/dj_button_bank.h"
#include "engine/message_bus.h"
#include "engine/statistics_log.h"
#include "platform/clock.h"
#include "platform/sound_devices.h"
#include "symptoms/evaluation_context.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/slot_loop.h"
#include "symptoms/slot_output.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {

namespace {

double ticksToMs(EngineClock& clock, std::int64_t ticks) {
    return clock.counterToMs(ticks);
}

// Steps 7 and 8 past the counter: the slot loop over the project's symptoms.
void runSymptoms(EngineState& state, CycleEnvironment& env) {
    SymptomWiring& wiring = env.symptoms;
    if (!wiring.table) {
        env.stages->runSlotLoop(state);
        return;
    }
    EvaluationContext context;
    context.analysis = &state.analysis;
    context.spectrum = &state.spectrum;
    context.prevSpectrum = &state.prevSpectrum;
    context.spectrumSnapshot = &state.spectrumSnapshot;
    context.audioBlock = &state.audioSnapshot;
    state.dmxInputHandover.take(state.dmxInput);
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
    RunSlotLoop(*wiring.table, loop);
}

void clearTempoMarks(CycleEnvironment& env) {
    if (env.symptoms.shared) {
        env.symptoms.shared->tempo.clearCycleMarks();
    } else {
        env.stages->clearTempoMarks();
    }
}

void clearSharedBpmMark(CycleEnvironment& env) {
    if (env.symptoms.shared) {
        env.symptoms.shared->tempo.clearBpmExpMark();
    } else {
        env.stages->clearSharedBpmMark();
    }
}

// The player entry 55, which plays the DJ buttons' and the scene window's chases.
void resetPlayer(CycleEnvironment& env) {
    if (!env.symptoms.table) {
        env.stages->resetPlayer();
        return;
    }
    SymptomTable::Guard table = env.symptoms.table->lock();
    ResetPlayState(table->player().playState);
}

// Plays `chase` through entry 55 with the chase flags and factor 1.0; returns the step reached.
std::int32_t playThroughPlayer(EngineState& state, CycleEnvironment& env, const ChaseData& chase,
                               std::uint8_t level) {
    if (!env.symptoms.table)
        return env.stages->playChase(chase, level, state.workUniverse);
    SymptomTable::Guard table = env.symptoms.table->lock();
    SymptomSlot& player = table->player();
    player.params[kModeFlags] = static_cast<float>(kChaseMode | kInvertedOutput);
    ApplySlotOutput(player, chase, level, 1.0f, state.workUniverse,
                    state.periodMs.load(std::memory_order_relaxed));
    return player.playState.playStep;
}

// Step 10: the DJ button switched last, when it is on and the scene window does not play its
// scene solo. What the stage needs is copied out under the bank's lock so that the lock is never
// held together with the symptom table's.
void applyDjButton(EngineState& state, CycleEnvironment& env) {
    if (!env.djButtons)
        return;
    EngineState::DjCopy& dj = state.djCopy;
    const int current =
        env.djButtons->with([&](std::array<DjButton, kDjButtons>& buttons, int index) {
            if (index < 0 || index >= kDjButtons)
                return -1;
            DjButton& button = buttons[index];
            if (!button.active || (state.live.liveSceneOn && state.live.liveExclusive))
                return -1;
            dj.solo = button.solo != 0;
            dj.content = button.content;
            dj.restart = false;
            if (button.content == kDjScene) {
                dj.scene = button.scene;
            } else if (button.content == kDjChase && !state.live.liveChaseOn) {
                dj.restart = button.restart != 0;
                button.restart = 0;
                dj.level = button.level;
                button.level = 255;
                dj.chase = button.chase;
            }
            return index;
        });
    if (current < 0)
        return;

    if (dj.solo)
        state.workUniverse.fill(0);
    if (dj.content == kDjScene) {
        for (int c = 0; c < kDmxChannels; ++c) {
            if (dj.scene[c] > 0)
                state.workUniverse[c] = dj.scene[c];
        }
    } else if (dj.content == kDjChase && !state.live.liveChaseOn) {
        if (dj.restart)
            resetPlayer(env);
        const std::int32_t step = playThroughPlayer(state, env, dj.chase, dj.level);
        env.djButtons->with(
            [&](std::array<DjButton, kDjButtons>& buttons, int) { buttons[current].step = step; });
    }
}

// Step 20: the list's level bars.
void updateSlotDisplay(EngineState& state, CycleEnvironment& env) {
    if (env.symptoms.table) {
        SymptomTable::Guard table = env.symptoms.table->lock();
        UpdateSlotDisplay(*table, state.slotDisplay);
        return;
    }
    for (int k = 0; k < kMaxSymptoms; ++k) {
        const float out = env.stages->slotOutput(k + 1);
        state.slotDisplay[k] = static_cast<std::uint8_t>(std::clamp(out, 0.0f, 255.0f));
    }
}

// Step 23: running averages since start-up or the last "Reset".
void updateSlotAverages(EngineState& state, CycleEnvironment& env) {
    if (env.symptoms.table) {
        SymptomTable::Guard table = env.symptoms.table->lock();
        UpdateSlotAverages(*table, state.slotAverage, state.analysis.cycleCount);
        return;
    }
    // A count below 1 (no analysis has run yet) would divide by zero; such a cycle starts the
    // average afresh.
    const int n = std::max<std::int32_t>(state.analysis.cycleCount, 1);
    const int slots = std::clamp(env.stages->slotCount(), 0, kMaxSymptoms);
    for (int i = 1; i <= slots; ++i) {
        state.slotAverage[i] =
            (state.slotAverage[i] * static_cast<float>(n - 1) + env.stages->slotOutput(i)) /
            static_cast<float>(n);
    }
}

// Step 3's early rule, judged against the cycle's own deadline: the timer says when the cycle
// was due, or the cycle keeps its own schedule of one period after the previous deadline (which
// starts afresh after a stall of more than a period). A cycle 3 ms or more ahead of its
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

}  // namespace

void ProcessingTick(EngineState& state, CycleEnvironment& env) {
    EngineClock& clock = *env.clock;
    CycleStages& stages = *env.stages;

    // 1. Alive, even while paused, so the watchdog stays quiet during a Stop.
    state.aliveFlag.store(true, std::memory_order_relaxed);
    if (state.paused.load(std::memory_order_relaxed))
        return;

    // 2. A cycle that overlaps the previous one still analyses but must not send.
    state.mayOutput = !state.inCycle.exchange(true, std::memory_order_acq_rel);

    // 3. Timing. The very first cycle has no previous start and counts as on time.
    const int periodMs = state.periodMs.load(std::memory_order_relaxed);
    state.tCycleStart = clock.counter();
    if (state.cyclesStarted == 0) {
        state.cycleIntervalMs = periodMs;
    } else {
        state.cycleIntervalMs = ticksToMs(clock, state.tCycleStart - state.tPrevCycleStart);
    }
    ++state.cyclesStarted;
    scheduleCycle(state, clock, periodMs);
    state.tPrevCycleStart = clock.counter();
    state.tAnalysisStart = state.tPrevCycleStart;

    // 4., 5. Analysis. A "Reset" of the window counts the analysis cycles from 1 again.
    if (state.analysisResetRequested.exchange(false, std::memory_order_acq_rel))
        state.analysis.cycleCount = 0;
    if (state.gainReferenceRequested.exchange(false, std::memory_order_acq_rel))
        stages.adoptGainReference();
    stages.prepareAudio(state);
    stages.computeBandLevels(state);

    // 6. Latency test. A reset asked for by the window thread starts the measurements afresh.
    if (state.latencyResetRequested.exchange(false)) {
        state.latencyMinMs = 1000.0;
        state.latencyMaxMs = 0;
        state.latencyAvgMs = 0;
    }
    if (state.latencyTestOn.load(std::memory_order_relaxed)) {
        if (!state.toneStarted) {
            stages.playSound(kLatencyToneFile);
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
            stages.stopAllSounds();
            clock.sleepMs(static_cast<int>(2.0 * state.latencyAvgMs));
        }
    } else {
        state.toneStarted = false;
    }

    // 7., 8. Symptoms in list order.
    ++state.cycleCounter;
    runSymptoms(state, env);

    // 9. Speed limit.
    clearTempoMarks(env);
    stages.applySpeedLimit(state.workUniverse, state.prevOutput);

    // The scene window's inputs for this cycle, as the window thread last handed them over.
    state.liveHandover.take(state.live);

    // 10. DJ buttons.
    applyDjButton(state, env);

    // 11. Live scene.
    if (state.live.liveSceneOn) {
        for (int c = 0; c < kDmxChannels; ++c) {
            if (state.live.liveScene[c] > 0 || state.live.liveExclusive) {
                state.workUniverse[c] = state.live.liveScene[c];
            }
        }
    }

    // 12. Live chase: starts from its beginning each time it is switched on.
    if (state.live.liveChaseOn) {
        if (state.firstChasePlay) {
            resetPlayer(env);
            state.firstChasePlay = false;
        }
        if (state.live.liveExclusive)
            state.workUniverse.fill(0);
        playThroughPlayer(state, env, state.live.liveChase, 255);
    } else {
        state.firstChasePlay = true;
    }

    // 13.
    state.tAnalysisEnd = clock.counter();
    state.analysisMs = ticksToMs(clock, state.tAnalysisEnd - state.tAnalysisStart);
    state.tOutputStart = clock.counter();

    // 14. Blackout, 15. hold: a hold already running wins over the blackout; a hold requested
    // during a blackout captures the dark frame.
    if (state.blackoutState.load(std::memory_order_relaxed) == kBlackoutOn) {
        state.workUniverse.fill(0);
    }
    std::uint8_t hold = state.holdState.load(std::memory_order_acquire);
    if (hold == kHoldHolding) {
        state.workUniverse = state.holdUniverse;
    } else if (hold == kHoldCapture) {
        state.holdUniverse = state.workUniverse;
        // The window may have released the request meanwhile; then nothing is held.
        state.holdState.compare_exchange_strong(hold, kHoldHolding, std::memory_order_acq_rel);
    }

    // 16.
    state.sentFrame = state.workUniverse;

    // 17. Send, or sleep so that the timing resembles a cycle that sent. The network receivers
    // get the same frames as the USB interfaces, and none from an early or overlapping cycle.
    if (state.mayOutput)
        stages.sendNetworkFrame(state.sentFrame);
    if (stages.usbOutputEnabled() != 0) {
        if (state.mayOutput) {
            stages.sendFrame(state.outputMode.load(std::memory_order_relaxed), state.sentFrame);
        } else {
            clock.sleepMs(state.remainingMs);
        }
    } else {
        clock.sleepMs(periodMs - 10);
    }

    // 18. An interface error is logged once.
    if (const std::int32_t error = stages.lastError(); error != 0) {
        if (env.log)
            env.log->AppendStatistic(kUsbErrorLogText, error);
        stages.resetLastError();
    }

    // 19.
    stages.writeLptLights(state.sentFrame);

    // 20.
    updateSlotDisplay(state, env);

    // 21. Publish the results, then tell the window thread.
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
    stages.reportAnalysis(report);
    if (env.symptoms.shared) {
        report.bpm3Tempo = env.symptoms.shared->tempo.bpm3.tempoBpm;
        report.bpm3Quality = env.symptoms.shared->tempo.bpm3.quality;
    }
    state.publication.publish(report);
    if (env.bus)
        env.bus->post(Message{kMsgCycleDone, 0, 0, {}, nullptr});

    // 22.
    std::copy(state.spectrum.begin() + 1, state.spectrum.begin() + 255,
              state.prevSpectrum.begin() + 1);

    // 23.
    updateSlotAverages(state, env);

    // 24.
    state.tOutputEnd = clock.counter();
    state.spectrumSnapshot = state.spectrum;
    state.outputMs = ticksToMs(clock, state.tOutputEnd - state.tOutputStart);

    // 25.
    state.workUniverse.fill(0);
    clearSharedBpmMark(env);
    state.inCycle.store(false, std::memory_order_release);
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
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}
}  // namespace

CycleTexts FormatCycleTexts(const EngineState& state, const CycleReport& report, double bpm) {
    CycleTexts t;
    t.analysis = format("Real-time analysis:      %04.2f us", report.analysisMs * 1000.0);
    t.output = format("DMX512 output time:  %4.2f ms", report.outputMs);
    t.total = format("Total time per cycle:   %4.2f ms (%4.1f,%4.1f)", report.cycleIntervalMs,
                     state.cycleIntervalMin, state.cycleIntervalMax);
    if (bpm > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "BPM: %d", static_cast<int>(std::lround(bpm)));
        t.bpm = text;
    } else {
        t.bpm = "BPM: non";
    }
    t.latency = format("Latency: Min = %4.2f ms, Max = %4.2f ms, Average = %4.2f ms",
                       report.latencyMinMs, report.latencyMaxMs, report.latencyAvgMs);
    return t;
}

}  // namespace tarvolin
