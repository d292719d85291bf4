// Kinds that do not measure the music: a fixed level, a latch at the first loud moment, a
// channel of the DMX input, a multiplier of everything composed so far, and the timed switch to
// the next project.
#include <algorithm>
#include <cmath>

#include "symptoms/evaluator_patterns.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/time_reloader_rule.h"

namespace tarvolin {
namespace {

float finish(SymptomSlot& slot, float level) {
    const float v = TruncLevel(level);
    slot.output() = v;
    return v;
}

// The cycle gives a Submaster its slider without an evaluation; this is the same level for
// callers that evaluate every kind through the table (graphs, rendering).
float submaster(SymptomSlot& s, EvaluationContext&) {
    const float level = TruncLevel(s.setting1());
    s.output() = s.setting1();
    return level;
}

// Stays off for a start delay of S2 x 10 cycles, then latches on at the first loud moment for
// the rest of the run ("Reset" sets the cycle count back, so the delay runs again).
float playSceneChase(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    float& latch = s.params[kW4];
    if (static_cast<float>(a.cycleCount) <= 10.0f * s.setting2()) {
        latch = 0.0f;
        return finish(s, 0.0f);
    }
    if (a.volume >= 2.0f * s.setting1() || latch == 1.0f) {
        latch = 1.0f;
        return finish(s, 255.0f);
    }
    return finish(s, 0.0f);
}

float externalDmxIn(SymptomSlot& s, EvaluationContext& c) {
    if (c.dmxInput == nullptr)
        return finish(s, 0.0f);
    const int ch = SaturatedInt(s.setting1(), 0, kDmxChannels - 1);
    return finish(s, static_cast<float>((*c.dmxInput)[ch]) * s.setting2() / 50.0f);
}

// Scales the channels composed so far by the slot's scene (or column 0 of its chase); products
// below S1 are cut to 0. It writes the working universe itself, so no output stage follows it.
float sceneMultiplier(SymptomSlot& s, EvaluationContext& c) {
    const float s2 = s.setting2();
    s.output() = s2 * 5.1f;  // the list shows the multiple in per cent
    const float level = TruncLevel(s.output());
    if (c.workUniverse == nullptr)
        return level;
    DmxUniverse& work = *c.workUniverse;
    const bool chase = (s.modeFlags() & kChaseMode) != 0;
    const float s1 = s.setting1();
    const float f = c.gateFactor;
    for (int ch = 0; ch < kDmxChannels; ++ch) {
        const int m = chase ? s.chase.at(ch, 0) : s.scene[static_cast<std::size_t>(ch)];
        if (m == 0)
            continue;
        auto& value = work[static_cast<std::size_t>(ch)];
        const float x =
            std::min(static_cast<float>(value) * s2 * static_cast<float>(m) * f / 6375.0f, 255.0f);
        // !(x >= s1) cuts NaN too; a negative multiple (a damaged file) cuts to 0 as well.
        value = !(x >= s1) ? 0 : static_cast<std::uint8_t>(SaturatedInt(x, 0, 255));
    }
    return level;
}

}  // namespace

void registerSpecialKinds(EvaluatorTable& table) {
    table[kPlaySceneChase] = playSceneChase;
    table[kSubmaster] = submaster;
    table[kTimeReloader] = evaluateTimeReloader;
    table[kExternalDmxIn] = externalDmxIn;
    table[kSceneMultiplier] = sceneMultiplier;
}

}  // namespace tarvolin
