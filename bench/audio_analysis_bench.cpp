// The cost of one cycle's analysis and of each tempo tracker's once-per-cycle run.
#include <benchmark/benchmark.h>

#include <random>

#include "audio/audio_analysis.h"
#include "platform/manual_clock.h"
#include "symptoms/evaluation_context.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_slot.h"
#include "symptoms/tempo_trackers.h"

namespace tarvolin {
namespace {

// The seed fixes the random sequence, so runs of the same build time identical samples. Values
// within ±20000 fit 16 bits, so the cast loses nothing.
std::array<std::int16_t, 512> NoiseBlock(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-20000, 20000);
    std::array<std::int16_t, 512> b{};
    for (auto& s : b)
        s = static_cast<std::int16_t>(dist(rng));
    return b;
}

void BM_PrepareAndComputeBandLevels(benchmark::State& st) {
    AudioAnalysis analysis;
    AnalysisState state;
    SpectrumBins spectrum{};
    const auto block = NoiseBlock(1);
    // PrepareAudioBlock fills the spectrum that ComputeBandLevels then reads, so their order
    // matters. The analysis and its state carry over from one iteration to the next.
    for (auto _ : st) {
        analysis.PrepareAudioBlock(block.data(), spectrum);
        analysis.ComputeBandLevels(spectrum, state);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_PrepareAndComputeBandLevels);

void BM_Fft512(benchmark::State& st) {
    std::array<double, 512> input{}, re{}, im{};
    const auto block = NoiseBlock(2);
    // Widened to double ahead of the loop, so the conversion is not part of the measured time.
    for (int i = 0; i < 512; ++i)
        input[i] = block[i];
    for (auto _ : st) {
        Fft512(input, re, im);
        benchmark::DoNotOptimize(re);
    }
}
BENCHMARK(BM_Fft512);

// Worst case for BPM II: a pulse in every one of the 100 oldest entries.
void BM_Bpm2OncePerCycle(benchmark::State& st) {
    SharedDetectorState shared;
    AnalysisState analysis;
    SpectrumBins spectrum{};
    EvaluationContext context;
    context.analysis = &analysis;
    context.spectrum = &spectrum;
    context.shared = &shared;
    SymptomSlot slot;
    slot.kind = 32;
    Bpm2State& bpm2 = shared.tempo.bpm2;
    std::array<std::uint8_t, Bpm2State::kHistory> pulses{};
    // Entries 0, 3, 6 and so on become 255, the two between them 0.
    for (int i = 0; i < Bpm2State::kHistory; ++i)
        pulses[i] = i % 3 == 0 ? 255 : 0;
    for (auto _ : st) {
        // Flag and history are set anew so that each iteration starts from the same values; the
        // array copy counts as timed work.
        bpm2.done = false;
        bpm2.pulseHistory = pulses;  // every start holds a pulse: the most expensive search
        RunBpm2(bpm2, slot, context);
        benchmark::DoNotOptimize(bpm2.bestScore);
    }
}
BENCHMARK(BM_Bpm2OncePerCycle);

void BM_Bpm3OncePerCycle(benchmark::State& st) {
    TempoTracker tracker;
    ManualBpm manual;
    AnalysisState analysis;
    ManualClock clock;
    std::int64_t cycle = 0;
    for (auto _ : st) {
        clock.setNanoseconds(cycle * 20'000'000);
        // The level climbs from 100 to 124 and drops back every 25 cycles, which at 20 ms a cycle
        // is 500 ms, or 120 BPM.
        analysis.bass = 100.0f + static_cast<float>(cycle % 25);  // never 0: correlate every run
        tracker.done = false;
        RunBpm3(tracker, manual, analysis, clock, 20);
        benchmark::DoNotOptimize(tracker.bestValue);
        ++cycle;
    }
}
BENCHMARK(BM_Bpm3OncePerCycle);

}  // namespace
}  // namespace tarvolin
