// One processing cycle and its window-side counterpart.
#pragma once

#include <string>

#include "engine/cycle_stages.h"
#include "engine/engine_state.h"
#include "symptoms/evaluator_table.h"

namespace tarvolin {

class EngineClock;
class MessageBus;
struct CycleStatistics;
class RemoteFeed;
class DjButtonBank;
class SymptomTable;
class SymptomRowStates;
class DebugInfoRows;
class LinkTempo;
struct BeatLean;
class TimeReloaderHost;
struct SharedDetectorState;

// The project's symptoms as the cycle evaluates them. Without a table the cycle runs no symptoms
// and has no player for the DJ buttons' and the scene window's chases.
struct SymptomWiring {
    SymptomTable* table = nullptr;
    const EvaluatorTable* evaluators = nullptr;  // nullptr: every kind's own evaluator
    const SymptomRowStates* rows = nullptr;      // the list's forced and muted rows; may be null
    SharedDetectorState* shared = nullptr;       // detector state shared by the kinds
    DebugInfoRows* debugRows = nullptr;          // may be null
    TimeReloaderHost* reloader = nullptr;        // may be null
};

// What the cycle works with besides its state. Only clock and stages are required.
struct CycleEnvironment {
    EngineClock* clock = nullptr;
    CycleStages* stages = nullptr;
    MessageBus* bus = nullptr;          // receives the cycle-done message and interface errors
    DjButtonBank* djButtons = nullptr;  // the DJ stage
    SymptomWiring symptoms;
    CycleStatistics* statistics = nullptr;  // counts every cycle's timings; may be null
    RemoteFeed* remote = nullptr;           // BPM III's beats and the levels for OSC; may be null
    LinkTempo* link = nullptr;              // the Ableton Link session's part; may be null
    // Leans the cycle's phase onto the beat in low-latency analysis; null: the cycle keeps its
    // phase.
    BeatLean* beatLean = nullptr;
};

// One cycle: analysis (and in low-latency analysis how far to move the next deadline, left in
// `state.nextDeadlineShiftNs`), symptoms, manual sources, hold and blackout, send, measurements and
// the cycle-done message. Cycle thread (the periodic timer's, or the thread that renders a show).
void ProcessingTick(EngineState& state, CycleEnvironment& env);

// The text the statistics log gives a UsbWriteStatus, followed by the status.
inline constexpr const char* kUsbErrorLogText = "Chyba USB interface:";
// The test tone of the latency test.
inline constexpr const char* kLatencyToneFile = "sin2kHz.wav";

// The scene window as CycleDisplayUpdate sees it; pointers may be null while it outputs nothing.
struct SceneWindowInputs {
    bool exists = false;
    bool visible = false;
    bool liveOutput = false;  // "output live" of its scene
    bool chasePlay = false;   // its chase plays
    bool solo = false;        // the "Solo" check box
    const SceneData* scene = nullptr;
    const ChaseData* chase = nullptr;
};

// The audio setting window as CycleDisplayUpdate sees it.
struct AudioWindowInputs {
    bool exists = false;
    bool visible = false;
    bool testRunning = false;   // its latency test runs
    int inputMultiply = 50;     // "Input Volume Multiply" slider position
    bool autoVolume = false;    // "Auto Volume Adjusting"
    int maxGain = 0;            // "Max. gain"
    bool autoEqualizer = true;  // "Auto Frequency Equalizer"
};

struct AudioGainSettings;
class SoundPlayer;

// Everything the window side hands to CycleDisplayUpdate; each part may be null.
struct DisplayInputs {
    const SceneWindowInputs* scene = nullptr;
    const AudioWindowInputs* audio = nullptr;
    AudioGainSettings* gain = nullptr;  // the analysis' settings the audio window drives
    SoundPlayer* sound = nullptr;       // stopped when a latency test is broken off
};

// Window thread, on the cycle-done message: hands the scene and audio windows' inputs to the
// following cycles, updates the timing extremes and returns what the cycle published for the
// displays.
CycleReport CycleDisplayUpdate(EngineState& state, const DisplayInputs& inputs);
// The same with only a scene window (null while none exists).
CycleReport CycleDisplayUpdate(EngineState& state, const SceneWindowInputs* sceneWindow);

// The texts the windows show from a cycle's report; window thread.
struct CycleTexts {
    std::string analysis;  // "Real-time analysis:      %04.2f us"
    std::string output;    // "DMX512 output time:  %4.2f ms"
    std::string total;     // "Total time per cycle:   %4.2f ms (%4.1f,%4.1f)"
    std::string bpm;       // "BPM: %d", or "BPM: non" without a BPM III tempo
    std::string latency;   // "Latency: Min = %4.2f ms, Max = %4.2f ms, Average = %4.2f ms"
    std::string link;      // "Link: %d peers, %.1f", or "" while Link is off
};
// `bpm` is the BPM III tempo (0 or less when there is none).
CycleTexts FormatCycleTexts(const EngineState& state, const CycleReport& report, double bpm);
// The parts of the texts, each into strings that keep their storage, so a window formats only
// what it is about to show: the tempo every cycle, the timing texts (analysis, output, total) a
// few times a second with the Link line, the latency when its figures change.
void FormatBpmText(double bpm, std::string& text);
void FormatTimingTexts(const EngineState& state, const CycleReport& report, CycleTexts& texts);
void FormatLatencyText(const CycleReport& report, std::string& text);

}  // namespace tarvolin
