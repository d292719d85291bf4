// What one processing cycle costs without devices: the order of stages, the manual sources, hold
// and the publication for the window thread, with an empty symptom table. The budget is well
// under 1 % of the 20 ms period (200 us).
#include <benchmark/benchmark.h>

#include "audio/audio_analysis.h"
#include "engine/dj_button_bank.h"
#include "engine/message_bus.h"
#include "engine/processing_tick.h"
#include "engine/production_stages.h"
#include "platform/manual_clock.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_table.h"

namespace tarvolin {
namespace {

class Ignore final : public MessageHandler {
public:
    int handleMessage(const Message&) override { return 0; }
};

struct Rig {
    ManualClock clock;
    EngineState state;
    DjButtonBank dj;
    SymptomTable table;
    SharedDetectorState shared;
    Ignore handler;
    QueuedMessageBus bus{handler};
    AudioAnalysis analysis;
    ProductionStages stages;
    CycleEnvironment env;

    explicit Rig(bool withAnalysis) : stages(parts(withAnalysis)) {
        env.clock = &clock;
        env.stages = &stages;
        env.bus = &bus;
        env.djButtons = &dj;
        env.symptoms.table = &table;
        env.symptoms.shared = &shared;
        state.toggleHold();  // the first cycle captures, every later one sends the held frame
    }
    ProductionParts parts(bool withAnalysis) {
        ProductionParts p;
        if (withAnalysis)
            p.analysis = &analysis;
        return p;
    }
    void tick() {
        clock.advanceMs(20);
        ProcessingTick(state, env);
        bus.processPending();
    }
};

void BM_ProcessingTickHeldFrame(benchmark::State& s) {
    Rig rig(false);
    for (auto _ : s) {
        rig.tick();
        benchmark::DoNotOptimize(rig.state.sentFrame.data());
    }
}
BENCHMARK(BM_ProcessingTickHeldFrame);

// The same with the analysis of an all-zero block (gain, FFT, band levels).
void BM_ProcessingTickWithAnalysis(benchmark::State& s) {
    Rig rig(true);
    for (auto _ : s) {
        rig.tick();
        benchmark::DoNotOptimize(rig.state.sentFrame.data());
    }
}
BENCHMARK(BM_ProcessingTickWithAnalysis);

}  // namespace
}  // namespace tarvolin
