// One cycle's slot loop with a full list of 54 slots: scenes, timed chases, beat-stepped chases
// and gate sources. The evaluators are trivial so that the loop and the output stage are what is
// measured; the composition must stay well below 50 us per cycle.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "symptoms/slot_loop.h"
#include "symptoms/slot_output.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

// A level that rises and falls across cycles, so beat-stepped chases step and fades run.
float swinging(SymptomSlot& slot, EvaluationContext& context) {
    float& phase = slot.params[kW8];
    phase = phase >= 255.0f ? 0.0f : phase + 17.0f;
    (void)context;
    slot.output() = phase;
    return phase;
}

void fillChase(ChaseData& chase, int columns, float time, int seed) {
    chase.makeEmpty();
    for (int k = 1; k <= columns; ++k) {
        chase.times[static_cast<std::size_t>(k)] = time;
        for (int c = 0; c < kDmxChannels; ++c)
            chase.at(c, k) = static_cast<std::uint8_t>((c * 7 + k * 31 + seed) % 256);
    }
}

// Argument 0: the mixed list; 1, 2, 3: every slot a scene, a timed chase, a beat-stepped chase.
void BM_SlotLoop54(benchmark::State& state) {
    const int only = static_cast<int>(state.range(0));
    auto table = std::make_unique<SymptomTable>();
    EvaluatorTable evaluators{};
    evaluators[kAuto] = swinging;
    {
        auto t = table->lock();
        for (int row = 0; row < kMaxSymptoms; ++row) {
            AddSymptom(*t, row, kAuto);
            SymptomSlot& s = t->row(row);
            s.params[kW8] = static_cast<float>(row * 11 % 256);
            const int shape = only == 0 ? row % 9 : only == 1 ? 0 : only == 2 ? 3 : 5;
            switch (shape) {
                case 0:
                case 1:
                case 2:  // a scene over the whole universe
                    for (int c = 0; c < kDmxChannels; ++c)
                        s.scene[static_cast<std::size_t>(c)] =
                            static_cast<std::uint8_t>((c + row) % 255 + 1);
                    s.targetName = "scene.sc";
                    break;
                case 3:
                case 4:  // timed chase of 6 fades of 0.5 s
                    s.params[kModeFlags] = kChaseMode;
                    fillChase(s.chase, 6, 0.5f, row);
                    s.targetName = "timed.ch";
                    break;
                case 5:
                case 6:  // beat-stepped chase of 8 columns
                    s.params[kModeFlags] = kChaseMode;
                    fillChase(s.chase, 8, 0.0f, row);
                    s.targetName = "beat.ch";
                    break;
                default:  // gate sources of both kinds over the next two slots
                    s.scene[static_cast<std::size_t>(row)] = 255;
                    s.targetName = row % 2 ? "#2" : "##2";
                    break;
            }
        }
    }
    auto work = std::make_unique<DmxUniverse>();
    EvaluationContext context;
    context.workUniverse = work.get();
    std::int32_t counter = 0;
    SymptomRowStates rows;
    SlotLoopEnvironment environment{&context, &evaluators, &rows, &counter};
    std::array<std::uint8_t, kMaxSymptoms> display{};
    std::array<float, kSymptomEntries> averages{};
    int cycle = 0;
    for (auto _ : state) {
        ++counter;
        table->takeEdits();
        SymptomTableData& t = table->cycleData();
        RunSlotLoop(t, environment);
        UpdateSlotDisplay(t, display);
        UpdateSlotAverages(t, averages, ++cycle);
        benchmark::DoNotOptimize(work->data());
        work->fill(0);
    }
}
BENCHMARK(BM_SlotLoop54)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvolin
