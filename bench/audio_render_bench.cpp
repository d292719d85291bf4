// A whole render in simulated time: 60 s of a click track through the processing cycle with 54
// beat, tempo and level symptoms, as `tarvolin-cli render` runs it without CSV output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/audio_analysis.h"
#include "engine/engine_state.h"
#include "engine/processing_tick.h"
#include "engine/production_stages.h"
#include "platform/manual_clock.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

constexpr int kRate = 22050;

std::vector<std::int16_t> ClickTrack(double seconds) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The index wraps every 11025 samples, half of kRate, so a new kick starts each 0.5 s; the
        // two numbers must change together.
        const double t = static_cast<double>(i % 11025) / kRate;  // 120 BPM
        const double kick = 20000.0 * std::exp(-t * 10.0) * std::sin(2 * 3.14159265 * 50.0 * t);
        const double hat = 3000.0 * std::sin(2 * 3.14159265 * 5000.0 * i / kRate);
        // The peaks add up to at most 23000, which fits 16 bits.
        out[i] = static_cast<std::int16_t>(kick + hat);
    }
    return out;
}

class TrackSource final : public AudioBlockSource {
public:
    // Only a reference to the samples is kept, so the track must outlive the source.
    TrackSource(const std::vector<std::int16_t>& samples, int periodMs)
        : samples_(samples), periodMs_(periodMs) {}
    void setCycle(std::int64_t k) { cycle_ = k; }
    void copyCurrentBlock(std::array<std::int16_t, kAudioBlockSamples>& out) override {
        // Picks the newest block complete at this cycle's time. With 20 ms cycles, cycle 1 has 441
        // samples and gives -1, cycle 2 has 882 and gives block 0, and cycles 7 and 8 both give
        // block 5. Multiplying before dividing keeps the rounding from adding up.
        const std::int64_t block = cycle_ * periodMs_ * kRate / 1000 / 512 - 1;
        // Leaves silence before the first complete block and after the end of the track.
        out.fill(0);
        if (block < 0)
            return;
        const auto first = static_cast<std::size_t>(block) * 512;
        for (std::size_t i = 0; i < 512 && first + i < samples_.size(); ++i)
            out[i] = samples_[first + i];
    }

private:
    const std::vector<std::int16_t>& samples_;
    int periodMs_;
    std::int64_t cycle_ = 0;
};

void BM_Render60SecondsWith54Symptoms(benchmark::State& st) {
    const int period = 20;
    const auto track = ClickTrack(60.0);
    const SymptomType kinds[] = {0, 1, 2, 30, 34, 19, 20, 31, 22, 32, 46, 38, 39, 40,
                                 3, 4, 5, 6,  7,  8,  12, 13, 14, 50, 9,  10, 11};
    for (auto _ : st) {
        // Building the objects is not timed, and fresh ones let each render start from the same
        // state.
        st.PauseTiming();
        auto table = std::make_unique<SymptomTable>();
        {
            // The guard lives only in this inner block, so it is gone before the ticks use the
            // table.
            auto guard = table->lock();
            for (int r = 0; r < kMaxSymptoms; ++r) {
                AddSymptom(*guard, r, kinds[r % std::size(kinds)]);
                // Each row gets eight neighbouring channels of its own: row 0 has 0 to 7, row 1
                // has 8 to 15.
                for (int c = 0; c < 8; ++c)
                    guard->row(r).scene[static_cast<std::size_t>((r * 8 + c) % 512)] = 200;
            }
        }
        auto state = std::make_unique<EngineState>();
        state->periodMs = period;
        auto analysis = std::make_unique<AudioAnalysis>();
        auto shared = std::make_unique<SharedDetectorState>();
        TrackSource source(track, period);
        ProductionParts parts;
        parts.analysis = analysis.get();
        parts.audio = &source;
        ProductionStages stages(parts);
        ManualClock clock;
        CycleEnvironment env;
        env.clock = &clock;
        env.stages = &stages;
        env.symptoms.table = table.get();
        env.symptoms.shared = shared.get();
        // 1,323,000 samples last 60,000 ms, or 3000 periods; the extra one makes the last cycle
        // fall at exactly 60 s.
        const std::int64_t cycles =
            static_cast<std::int64_t>(track.size()) * 1000 / kRate / period + 1;
        st.ResumeTiming();
        for (std::int64_t k = 0; k < cycles; ++k) {
            // Clock and source must both be moved to cycle k before the tick, or the audio would
            // not match the simulated time.
            clock.setNanoseconds(k * period * 1'000'000);
            source.setCycle(k);
            ProcessingTick(*state, env);
        }
        benchmark::DoNotOptimize(state->sentFrame);
    }
}
BENCHMARK(BM_Render60SecondsWith54Symptoms)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tarvolin
