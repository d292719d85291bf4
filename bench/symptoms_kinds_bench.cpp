// One slot loop over a full list of symptoms: 54 slots of the most expensive kinds (BPM II, Rise
// Detect, Frequency Speed, Beat Detection IV, Max Power Detect, Muffled), and for comparison one
// slot of every kind. The budget is 0.3 ms per cycle on one core.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/analysis_state.h"
#include "platform/manual_clock.h"
#include "symptoms/evaluation_context.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/slot_loop.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

// A cheap, repeatable noise source, so every cycle sees different music.
class Noise {
public:
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }

private:
    std::uint32_t state_ = 12345u;
};

class KindsCycle {
public:
    explicit KindsCycle(const std::vector<SymptomType>& kinds) {
        SymptomTable::Guard guard = table_.lock();
        int row = 0;
        for (SymptomType kind : kinds) {
            AddSymptom(*guard, row, kind);
            SymptomSlot& slot = guard->row(row);
            // Sixteen lamps of three channels each, so the output stage writes every cycle.
            for (int ch = 0; ch < 48; ++ch)
                slot.scene[static_cast<std::size_t>(ch + row)] = 200;
            ++row;
        }
        context_.analysis = &analysis_;
        context_.spectrum = &spectrum_;
        context_.prevSpectrum = &prevSpectrum_;
        context_.spectrumSnapshot = &prevSpectrum_;
        context_.audioBlock = &block_;
        context_.dmxInput = &dmxInput_;
        context_.workUniverse = &work_;
        context_.clock = &clock_;
        context_.shared = shared_.get();
        context_.periodMs = 20;
        environment_.context = &context_;
    }

    void cycle() {
        makeMusic();
        table_.takeEdits();
        RunSlotLoop(table_.cycleData(), environment_);
        shared_->tempo.clearCycleMarks();
        shared_->tempo.clearBpmExpMark();
        prevSpectrum_ = spectrum_;
        work_.fill(0);
        clock_.advanceMs(20);
    }

    const DmxUniverse& work() const { return work_; }

private:
    void makeMusic() {
        ++analysis_.cycleCount;
        const bool kick = analysis_.cycleCount % 25 < 3;  // 120 BPM at 20 ms
        analysis_.beat = kick ? 200.0f + 50.0f * noise_.next() : 20.0f * noise_.next();
        analysis_.bass = analysis_.beat * 0.8f;
        analysis_.mid = 60.0f + 40.0f * noise_.next();
        analysis_.high = 30.0f + 30.0f * noise_.next();
        analysis_.volume = (analysis_.bass + analysis_.mid + analysis_.high) / 3.0f;
        analysis_.intensity = analysis_.volume * 1.1f;
        auto smooth = [](float& avg, float x, float w) { avg = (avg * w + x) / (w + 1.0f); };
        smooth(analysis_.bassAvg, analysis_.bass, 50);
        smooth(analysis_.midAvg, analysis_.mid, 50);
        smooth(analysis_.highAvg, analysis_.high, 50);
        smooth(analysis_.beatAvg, analysis_.beat, 50);
        smooth(analysis_.volumeAvg, analysis_.volume, 50);
        smooth(analysis_.intensityAvg, analysis_.intensity, 50);
        smooth(analysis_.intensityLongAvg, analysis_.intensity, 500);
        for (std::size_t bin = 0; bin < spectrum_.size(); ++bin)
            spectrum_[bin] = (bin < 8 && kick ? 40.0f : 4.0f) * noise_.next();
        for (auto& sample : block_)
            sample = static_cast<std::int16_t>((noise_.next() - 0.5f) * 20000.0f);
    }

    SymptomTable table_;
    std::unique_ptr<SharedDetectorState> shared_ = std::make_unique<SharedDetectorState>();
    AnalysisState analysis_;
    std::array<float, 256> spectrum_{};
    std::array<float, 256> prevSpectrum_{};
    std::array<std::int16_t, 512> block_{};
    DmxUniverse dmxInput_{};
    DmxUniverse work_{};
    ManualClock clock_{LocalTime{2026, 12, 18, 5, 21, 0, 0, 0}};
    EvaluationContext context_;
    SlotLoopEnvironment environment_;
    Noise noise_;
};

void runCycles(benchmark::State& state, const std::vector<SymptomType>& kinds) {
    auto cycle = std::make_unique<KindsCycle>(kinds);
    for (int i = 0; i < 500; ++i)
        cycle->cycle();  // let averages and trackers settle
    for (auto _ : state) {
        cycle->cycle();
        benchmark::DoNotOptimize(cycle->work().data());
        benchmark::ClobberMemory();
    }
}

void BM_SlotLoop54ExpensiveKinds(benchmark::State& state) {
    constexpr SymptomType kExpensive[] = {32, 34, 51, 30, 17, 53};  // BPM II .. Muffled
    std::vector<SymptomType> kinds;
    for (int i = 0; i < kMaxSymptoms; ++i)
        kinds.push_back(kExpensive[i % 6]);
    runCycles(state, kinds);
}
BENCHMARK(BM_SlotLoop54ExpensiveKinds)->Unit(benchmark::kMicrosecond);

void BM_SlotLoopEveryKindOnce(benchmark::State& state) {
    std::vector<SymptomType> kinds;
    // The Time Reloader keeps its far-off default time and only reads the clock.
    for (int kind = 0; kind < kSymptomKinds; ++kind)
        kinds.push_back(static_cast<SymptomType>(kind));
    runCycles(state, kinds);
}
BENCHMARK(BM_SlotLoopEveryKindOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolin
