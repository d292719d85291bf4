// A small stand-in for the processing cycle around the analysis: it feeds 512-sample blocks of a
// generated 22 050 Hz stream through AudioAnalysis on a manual clock, keeps the spectrum history
// the way the cycle does, and hands evaluators the context they expect.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "audio/audio_analysis.h"
#include "platform/manual_clock.h"
#include "symptoms/evaluation_context.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_slot.h"

namespace tarvolin::testing {

using Block = std::array<std::int16_t, 512>;

// A click every 60 / bpm seconds: a decaying sine of `hz` lasting `clickMs`, on silence.
std::vector<std::int16_t> ClickTrain(double seconds, double bpm, double hz = 50.0,
                                     double clickMs = 120.0, double amplitude = 20000.0);
// A steady sine over the whole stream.
std::vector<std::int16_t> Tone(double seconds, double hz, double amplitude);
// One block of a sine of `hz` (bin k is about k x 43.07 Hz).
Block SineBlock(double hz, double amplitude);

// The newest complete block at cycle k of `periodMs`: block floor(t * 22050 / 1000 / 512) - 1,
// all zero while that is negative or past the stream's end.
Block BlockAtCycle(const std::vector<std::int16_t>& stream, int cycle, int periodMs);

struct AnalysisRig {
    explicit AnalysisRig(int period = 20) : periodMs(period) {}

    AudioAnalysis analysis;
    AnalysisState state;
    SpectrumBins spectrum{}, prevSpectrum{}, spectrumSnapshot{};
    std::array<std::int16_t, 512> audioBlock{};
    SharedDetectorState shared;
    ManualClock clock;
    int periodMs;
    int cycle = 0;

    // Sets the clock to cycle * period and analyses `block` (the first half of a cycle).
    void analyse(const Block& block);
    // The context the slot loop of this cycle hands each evaluator.
    EvaluationContext context(int slotNumber = 1);
    // The end of the cycle: the once-per-cycle marks and the spectrum history.
    void finishCycle();
};

// A slot of `kind` with the two settings and all working values at 0.
SymptomSlot MakeSlot(SymptomType kind, float setting1, float setting2);

}  // namespace tarvolin::testing
