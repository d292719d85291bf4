// The processing cycle's state: period and output mode, timing, the universes it composes and
// sends, the manual sources (live scene and chase, hold, blackout) and the per-slot results.
//
// Threads: most fields belong to the cycle thread alone. Fields the window thread changes are
// atomics (paused, holdState, blackoutState, latencyTestOn, outputMode, periodMs); the live scene
// and chase arrive through LiveHandover and the cycle's results leave through CyclePublication,
// neither of which makes the cycle wait, so no field is ever read while another thread writes
// it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "audio/analysed_samples.h"
#include "audio/analysis_state.h"
#include "dmx/frame_mailbox.h"
#include "dmx/output_mode.h"
#include "engine/graph_snapshot.h"
#include "engine/latest_value.h"
#include "scenes/scene_data.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin {

// The cycle period that goes with an output mode 1..4; 0 for a mode that does not exist.
constexpr int PeriodForOutputMode(int mode) {
    return mode >= kOutputMode380 && mode <= kOutputMode18
               ? OutputModePeriodMs(static_cast<OutputMode>(mode))
               : 0;
}

inline constexpr int kSpectrumBins = 256;
inline constexpr int kAudioBlockSamples = 512;

enum HoldState : std::uint8_t { kHoldOff = 0, kHoldCapture = 1, kHoldHolding = 2 };
enum BlackoutState : std::uint8_t { kBlackoutOff = 0, kBlackoutOn = 1 };

// Inputs of the scene window for the following cycles. The window thread writes them through
// CycleDisplayUpdate; the cycle takes a copy once per cycle before its DJ stage. Neither side
// waits for the other: the window compares and copies its 11 KB chase every cycle while it plays,
// which the cycle must not wait for.
class LiveHandover {
public:
    struct Inputs {
        bool liveSceneOn = false;
        bool liveExclusive = false;
        bool liveChaseOn = false;
        SceneData liveScene{};
        ChaseData liveChase{};
    };

    // Window thread. `scene` and `chase` are only copied when the matching flag is on, as the
    // window only hands over what it currently outputs.
    void publish(bool sceneOn, bool exclusive, bool chaseOn, const SceneData* scene,
                 const ChaseData* chase);
    // Window thread: the window is hidden, so neither its scene nor its chase plays.
    void stopOutput();
    // Cycle thread: copies the newest inputs into `out` (the big arrays only when they changed).
    void take(Inputs& out);

private:
    // The versions count the changes of the scene and the chase, so that each side copies the
    // big arrays only when they changed.
    struct Published {
        Inputs inputs;
        std::uint64_t sceneVersion = 0;
        std::uint64_t chaseVersion = 0;
    };
    void handOver();  // window thread

    Published window_;  // window thread
    LatestValue<Published> published_;
    std::uint64_t takenSceneVersion_ = 0;  // cycle thread
    std::uint64_t takenChaseVersion_ = 0;
};

// What one cycle leaves for the window thread, published once per cycle just before the
// cycle-done message.
struct CycleReport {
    std::uint64_t cycleNumber = 0;  // cycles published since start; 0 = none yet
    double cycleIntervalMs = 0;
    double analysisMs = 0;
    double outputMs = 0;  // of the previous cycle: this cycle's output time ends after publishing
    std::array<std::uint8_t, kMaxSymptoms> slotDisplay{};
    std::array<float, kSymptomEntries> slotAverage{};  // as of the previous cycle
    DmxUniverse sentFrame{};
    AnalysisState analysis{};
    double latencyMinMs = 1000.0;
    double latencyMaxMs = 0;
    double latencyAvgMs = 0;
    // For the Info Bar and the statistics lines.
    std::int32_t clipCount = 0;  // clipped samples of the block; 2 or more is over-excited
    float autoGainRaw = 1.0f, autoGain = 1.0f, rawLevel = 0.0f, gainedLevel = 0.0f;
    int bpm3Tempo = 0;         // BPM III tempo, 0 while it has none
    float bpm3Quality = 0.0f;  // BPM III quality (the calibre bar)
    // The Ableton Link session, while Follow or Lead is chosen.
    bool linkOn = false;
    int linkPeers = 0;
    double linkTempo = 0.0;
};

// The newest report, from the cycle to one reading thread (the window thread, or the command
// line's main thread); neither waits for the other.
class CyclePublication {
public:
    // Cycle thread.
    void publish(const CycleReport& report) {
        reports_.back() = report;
        reports_.publish();
    }
    // Reading thread: the newest report published (a default one before the first).
    CycleReport read() {
        reports_.take();
        return reports_.front();
    }

private:
    LatestValue<CycleReport> reports_;
};

struct EngineState {
    // Cycle control and timing.
    std::atomic<std::int32_t> periodMs{20};
    std::atomic<OutputMode> outputMode{kOutputMode256};
    std::uint32_t timerId = 0;
    std::atomic<bool> paused{false};
    std::atomic<bool> inCycle{false};
    std::atomic<bool> aliveFlag{false};  // set by every cycle; the watchdog clears it
    std::int32_t cycleCounter = 0;
    std::int64_t tCycleStart = 0, tPrevCycleStart = 0;
    std::int64_t tAnalysisStart = 0, tAnalysisEnd = 0;
    std::int64_t tOutputStart = 0, tOutputEnd = 0;
    double cycleIntervalMs = 0;
    double analysisMs = 0;
    double outputMs = 0;
    // Whether the cycle in progress may send (false for an overlapping or early cycle).
    bool mayOutput = false;
    // Whether the cycle in progress found USB output off and waited in place of the send, which
    // its output time then holds.
    bool usbOutputOff = false;
    // Whole ms from this cycle's start to its deadline; an early cycle sleeps them.
    int remainingMs = 0;
    // The counter reading at which the cycle in progress was due. A cycle is early only when it
    // starts well before its own deadline: judged by the interval alone, the on-time cycle after
    // a late one would look early and drop a frame.
    std::int64_t tCycleDue = 0;
    // The deadline of the next cycle when nobody tells it (one period after the last cycle that
    // was not early; an early cycle leaves it, as it was never scheduled).
    std::int64_t tNextCycleDue = 0;
    // Set by whoever runs the cycle on a timer, just before the cycle, when it knows when the
    // cycle was due; cycle thread. The cycle consumes it.
    std::optional<std::int64_t> dueFromTimer;
    // Low-latency analysis leans the cycle's phase onto the beat: how far the cycle in progress
    // moves the next deadline (ns, positive: later), and how far the previous cycle moved this
    // cycle's. Both 0 in the block analysis. Cycle thread.
    std::int64_t nextDeadlineShiftNs = 0;
    std::int64_t deadlineShiftNs = 0;

    // Extremes of the timings, kept by CycleDisplayUpdate and reset by the watchdog: window
    // thread only.
    double cycleIntervalMin = 1e9, cycleIntervalMax = 0;
    double analysisMin = 1e9, analysisMax = 0;
    double outputMin = 1e9, outputMax = 0;

    // Latency test.
    std::atomic<bool> latencyTestOn{false};
    // Set by the window thread when a test is broken off; the cycle then resets min, max and
    // average before its next measurement.
    std::atomic<bool> latencyResetRequested{false};
    bool toneStarted = false;
    std::int64_t tToneStart = 0, tToneHeard = 0;
    double latencyMinMs = 1000.0;
    double latencyMaxMs = 0;
    double latencyAvgMs = 0;

    // Per-cycle slot results.
    std::array<std::uint8_t, kMaxSymptoms> slotDisplay{};
    std::array<float, kSymptomEntries> slotAverage{};

    // Output universes.
    DmxUniverse workUniverse{};
    DmxUniverse prevOutput{};
    DmxUniverse sentFrame{};
    DmxUniverse holdUniverse{};

    // Manual sources. The live fields are the cycle's own copy of LiveHandover.
    LiveHandover::Inputs live;
    std::atomic<std::uint8_t> holdState{kHoldOff};
    std::atomic<std::uint8_t> blackoutState{kBlackoutOff};
    bool firstChasePlay = true;

    // The received DMX IN frame as this cycle's symptoms see it, and the mailbox the DMX input
    // thread leaves every frame in.
    DmxUniverse dmxInput{};
    DmxFrameMailbox dmxInputFrames;
    DmxFrameMailbox::Frame dmxInputTaken;  // the cycle's scratch copy

    // Analysis and spectrum history.
    AnalysisState analysis{};
    // Set by the window thread ("Reset" while the cycle runs); the cycle starts the analysis
    // cycle count afresh before its next analysis, so the count has only one writer.
    std::atomic<bool> analysisResetRequested{false};
    // Set by the window thread ("Now" of the audio settings); before its next analysis the cycle
    // lets the automatic gain's reference jump to the current short-term level.
    std::atomic<bool> gainReferenceRequested{false};
    std::array<float, kSpectrumBins> spectrum{};
    std::array<float, kSpectrumBins> prevSpectrum{};
    std::array<float, kSpectrumBins> spectrumSnapshot{};
    std::array<std::int16_t, kAudioBlockSamples> audioSnapshot{};
    // Where the snapshot's newest sample stands (known in low-latency analysis only).
    SampleDelivery audioDelivery;

    // Hand-over with the window thread.
    LiveHandover liveHandover;
    CyclePublication publication;
    CycleReport report;       // the cycle's scratch copy of what it publishes
    GraphPublication graphs;  // what the graph windows draw
    std::uint64_t cyclesPublished = 0;
    std::uint64_t cyclesStarted = 0;  // unpaused cycles run; the first has no previous start

    // The watchdog's event starts the extremes afresh: window thread.
    void resetTimingExtremes() {
        cycleIntervalMin = analysisMin = outputMin = 1e9;
        cycleIntervalMax = analysisMax = outputMax = 0;
    }

    // Toggles of the "Fixed DMX" / "Run DMX" button: window thread.
    void toggleHold() {
        std::uint8_t s = holdState.load();
        while (!holdState.compare_exchange_weak(s, s == kHoldOff ? kHoldCapture : kHoldOff)) {
        }
    }
};

}  // namespace tarvolin
