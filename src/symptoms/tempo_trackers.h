// The three tempo trackers shared by every slot of their kinds: BPM (experimental) follows the
// interval between strong hits, BPM II the most regular spacing of Beat Detection II pulses, and
// BPM III (TempoTracker) autocorrelates a time-regular history of the bass level and predicts the
// beat from the phase of the strongest periodicity. Each runs at most once per cycle; the cycle
// clears the marks. Cycle thread only, except the Manual BPM values (atomics, see ManualBpm).
#pragma once

#include <array>
#include <cstdint>

#include "audio/manual_bpm.h"

namespace tarvolin {

class EngineClock;
struct AnalysisState;
struct EvaluationContext;
struct SymptomSlot;

struct BpmExpState {
    float result = 0.0f;    // 0 or 255
    float count = 0.0f;     // cycles since the last accepted hit
    float interval = 0.0f;  // last accepted interval, at most 68
    float threshold = 0.0f;
    float confidence = 0.0f;
    bool done = false;  // bpmExpDone

    float hitAverage = 0.0f;
    float savedThreshold = 0.0f;
    bool locked = false;
    bool searching = false;
    float bonus = 0.0f;
    float tempo = 0.0f;  // bpmExpTempo, 2000 / interval
};

struct Bpm2State {
    static constexpr int kHistory = 500;
    std::array<std::uint8_t, kHistory> pulseHistory{};  // oldest first; 255 = a pulse
    int bestScore = 0;
    int bestLag = 0;  // the lag of the best start
    float quality = 0.0f;
    float tempo = -1.0f;
    int cyclesSinceBeat = 0;
    int lastInterval = 0;
    float beat = 0.0f;
    bool done = false;  // bpm2Done
};

struct TempoTracker {
    static constexpr int kHistory = 500;
    static constexpr int kRows = 80;
    static constexpr int kLags = 25;
    static constexpr int kFirstLag = 15;

    std::array<std::uint8_t, kHistory> levelHistory{};
    int historyIndex = 0;
    double virtualClock = 0.0;  // ms since clockOrigin at which the next sample is due
    std::int64_t clockOrigin = 0;
    bool started = false;  // clockOrigin taken
    std::array<std::array<float, kLags>, kRows> corr{};
    int bestRow = 0;
    int bestLag = kFirstLag;
    float bestValue = 0.0f;
    float quality = 0.0f;
    int tempoBpm = 0;
    std::uint8_t bpm3Beat = 0;
    int cyclesSinceLock = 0;
    int beatGap = 0;
    int timeBetweenBeats = 0;
    bool unstable = false;
    int stableCount = -123;  // -123 clears corr at the next run
    int savedRow = 0;
    int savedLag = 0;
    int previousRow = 0;
    int previousLag = kFirstLag;
    std::array<float, 4> diagnostics{};  // 3 x row, phase marker, 2 x lag, quality
    bool done = false;                   // bpm3Done
    // A BPM III-kind symptom found the quality above its threshold in this cycle.
    bool qualityPassed = false;
};

struct TempoTrackers {
    BpmExpState bpmExp;
    Bpm2State bpm2;
    TempoTracker bpm3;
    ManualBpm manual;

    // After the slot loop of every cycle.
    void clearCycleMarks() {
        bpm2.done = false;
        bpm3.done = false;
        bpm3.qualityPassed = false;
    }
    // At the very end of every cycle.
    void clearBpmExpMark() { bpmExp.done = false; }
};

// BPM II's search: for each of the 100 oldest history entries holding a pulse, the lag 10..49
// (the first on ties) whose positions start + L, start + 2L, ... below 499 hold the most pulses
// against gaps, and that score; starts without a pulse score -100 with lag 0.
inline constexpr int kBpm2Starts = 100;
inline constexpr int kBpm2FirstLag = 10;
inline constexpr int kBpm2LastLag = 49;
struct StartScores {
    std::array<int, kBpm2Starts> score{};
    std::array<int, kBpm2Starts> lag{};
};
void ScoreStarts(const std::array<std::uint8_t, Bpm2State::kHistory>& history, StartScores& out);

// Each returns at once when it already ran in this cycle.
void RunBpmExp(BpmExpState& state, const AnalysisState& analysis);
void RunBpm2(Bpm2State& state, SymptomSlot& slot, EvaluationContext& context);
void RunBpm3(TempoTracker& tracker, const ManualBpm& manual, const AnalysisState& analysis,
             EngineClock& clock, int periodMs);

}  // namespace tarvolin
