/*
 * Turns the analysis of each cycle into an output level from 0 to 255 for the beat kinds. An
 * evaluator keeps its memory in the slot's params, and its counters count calls, so a slot must be
 * evaluated once per cycle. Beat Detection II, III and Rise Detect feed different inputs to one
 * envelope trigger, and IV shares the trigger's tail; the rest have their own logic. Each result
 * passes through finish(), which stores it in the slot as well as returning it.
 */
#include <algorithm>

#include "audio/debug_info.h"
#include "symptoms/beat_detectors.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {

namespace {

float finish(SymptomSlot& slot, float level) {
    slot.output() = level;
    return level;
}

// Costs nothing but the test while the debug window is absent or closed.
void publish(EvaluationContext& context, int row, const char* label, float value) {
    if (context.debugRows && context.debugRows->isOpen()) {
        context.debugRows->SetDebugRow(row, label, value);
    }
}

// Bins c and c + 1 must exist; a carrier from a damaged project file is pulled into range.
int carrierBin(float stored) {
    return SaturatedInt(stored, 1, 254);
}

float carrierEnergy(const std::array<float, 256>& spectrum, int c) {
    return 300.0f * (spectrum[c] * spectrum[c] + spectrum[c + 1] * spectrum[c + 1]);
}

// Steps after the trigger: decay while no pulse runs, the pulse itself, the hold count-down.
float envelopeTail(SymptomSlot& slot, float beatAvg) {
    float& envelope = slot.params[kW4];
    float& hold = slot.params[kW7];
    const float s2 = slot.setting2();
    if (hold < 1.0f)
        envelope = (15.0f * envelope + beatAvg) / 16.0f;
    // Read before the count-down. With setting2 = 3 a trigger sets hold to 7: the level is 255 for
    // 7, 6, 5 and 4, then 0 for 3, 2 and 1, and only after that does the envelope sink towards the
    // beat average.
    const float level = hold <= s2 ? 0.0f : 255.0f;
    if (hold > 0.0f)
        hold -= 1.0f;
    return level;
}

}  // namespace

float BeatEnvelopeTrigger(SymptomSlot& slot, float x, float beatAvg) {
    float& envelope = slot.params[kW4];
    float& hold = slot.params[kW7];
    const float s1 = slot.setting1();
    const float s2 = slot.setting2();
    // Very loud music (a high beat average) may push the envelope beyond full scale.
    if (x > 255.0f && beatAvg < 200.0f)
        x = 255.0f;
    // The input must exceed both the envelope and setting1. The envelope then goes three quarters
    // of the way up: from 40 with an input of 200 it becomes 160. A still higher input during the
    // hold starts the pulse again.
    if (envelope < x && s1 < x) {
        envelope = (3.0f * x + envelope) / 4.0f;
        hold = 2.0f * s2 + 1.0f;
    }
    return envelopeTail(slot, beatAvg);
}

float EvaluateBeatDetection1(SymptomSlot& slot, EvaluationContext& context) {
    const AnalysisState& a = *context.analysis;
    float& hold = slot.params[kW7];
    float x = std::min(a.beat / 1.5f, 255.0f);
    // Unlike the envelope trigger, this fires on equality: a beat of 150 becomes 100 and passes a
    // setting1 of 100. With setting2 = 2 the output is 255 in this cycle and the next two.
    if (x >= slot.setting1()) {
        hold = slot.setting2() + 1.0f;
    } else {
        x = 0.0f;
    }
    float level = x;
    if (hold > 0.0f) {
        hold -= 1.0f;
        level = 255.0f;
    }
    return finish(slot, level);
}

float EvaluateBeatDetection2(SymptomSlot& slot, EvaluationContext& context) {
    const AnalysisState& a = *context.analysis;
    return finish(slot, BeatEnvelopeTrigger(slot, a.beat, a.beatAvg));
}

float EvaluateBeatDetection3(SymptomSlot& slot, EvaluationContext& context) {
    const auto& spectrum = *context.spectrum;
    const auto& prev = *context.prevSpectrum;
    float sum = 0.0f;
    for (int k = 1; k <= 4; ++k) {
        // The larger of two successive spectra, so a beat whose bins peak one cycle apart still
        // adds up to its full strength.
        const float peak = std::max(spectrum[k], prev[k]);
        sum += peak * peak;
    }
    return finish(slot, BeatEnvelopeTrigger(slot, 120.0f * sum, context.analysis->beatAvg));
}

float EvaluateRiseDetect(SymptomSlot& slot, EvaluationContext& context) {
    const auto& spectrum = *context.spectrum;
    const auto& before = *context.spectrumSnapshot;
    float sum = 0.0f;
    for (int k = 1; k <= 255; ++k) {
        const float r = spectrum[k] - before[k];
        // Falling bins are ignored instead of cancelling rising ones: rises of 0.3 and 0.1 beside
        // a fall of 0.5 give a sum of 0.4 and an input of 100.
        if (r > 0.0f)
            sum += r;
    }
    const float rise = 250.0f * sum;
    const float level = finish(slot, BeatEnvelopeTrigger(slot, rise, context.analysis->beatAvg));
    // For display only. The rise shown is capped at 255, while the trigger above got it uncapped.
    if (context.shared) {
        RiseDisplay& display = context.shared->riseDisplay;
        display.values[kOutput] = level;
        display.values[kW4] = 30.0f * sum;
        display.values[kW6] = std::min(rise, 255.0f);
        display.shown = true;
    }
    return level;
}

float EvaluateBeatDetection4(SymptomSlot& slot, EvaluationContext& context) {
    const AnalysisState& a = *context.analysis;
    const auto& spectrum = *context.spectrum;
    float& envelope = slot.params[kW4];
    float& hold = slot.params[kW7];
    const float s1 = slot.setting1();
    const float s2 = slot.setting2();
    // The bin to listen to, kept in W6 between cycles.
    int carrier = carrierBin(slot.params[kW6]);

    const float x = carrierEnergy(spectrum, carrier);
    if (envelope < x && s1 < x) {
        envelope = (3.0f * x + envelope) / 4.0f;
        hold = 2.0f * s2 + 1.0f;
    }
    // Compares with the envelope as the carrier may just have raised it: from 40, a carrier energy
    // of 100 makes it 85, and a beat of 80 no longer passes.
    if (envelope < a.beat && s1 < a.beat) {
        // A strong broadband beat: follow the strongest low bin from now on.
        int best = 0;
        float bestMagnitude = 0.0f;
        for (int k = 1; k <= 7; ++k) {
            // On a tie the lower bin wins. If bins 1 to 7 are all zero, best stays 0 and the old
            // carrier is kept.
            if (spectrum[k] > bestMagnitude) {
                bestMagnitude = spectrum[k];
                best = k;
            }
        }
        if (best > 0)
            carrier = best;
        // A carrier trigger in this same cycle has set hold above setting2, so the pulse isn't
        // started twice.
        if (hold < s2) {
            envelope = (5.0f * carrierEnergy(spectrum, carrier) + envelope) / 6.0f;
            hold = 2.0f * s2 + 1.0f;
        }
    }
    slot.params[kW6] = static_cast<float>(carrier);
    return finish(slot, envelopeTail(slot, a.beatAvg));
}

float EvaluateDynamicRange(SymptomSlot& slot, EvaluationContext& context) {
    const AnalysisState& a = *context.analysis;
    float& envelope = slot.params[kW4];
    float& hold = slot.params[kW7];
    float x = a.beat;
    if (x > 255.0f && a.beatAvg < 200.0f)
        x = 255.0f;
    if (envelope < x) {
        envelope = (2.0f * x + envelope) / 3.0f;
        hold = 2.0f * slot.setting2() + 1.0f;
        // The output is itself the running average and moves only on a new peak, by one eleventh.
        // From 0, a beat of 200 over a mid average of 90 gives 10.
        slot.output() = (10.0f * slot.output() + (a.beat - a.midAvg)) / 11.0f;
    }
    if (hold < 1.0f)
        envelope = (a.beatAvg + 10.0f * envelope) / 12.0f;
    if (hold > 0.0f)
        hold -= 1.0f;
    // finish() stores the clamped level, so the next average starts from a value within 0..255.
    const float level = std::clamp(slot.output(), 0.0f, 255.0f);
    publish(context, kDebugRowDynamicRange, "Dynamic Range", level);
    return finish(slot, level);
}

float EvaluateStroboEnabler(SymptomSlot& slot, EvaluationContext& context) {
    const AnalysisState& a = *context.analysis;
    float& enable = slot.params[kW5];
    float& quiet = slot.params[kW7];
    const float s1 = slot.setting1();

    float lim = 60.0f;
    // After more than setting1 quiet cycles the enabler is armed: a negative value counts up to 0,
    // leaving 17 evaluations to catch a strong beat. Longer quiet lowers the bar; a count of 300
    // makes lim 40 instead of 60.
    if (s1 < quiet) {
        enable = -17.0f;
        lim = 60.0f / (quiet / 600.0f + 1.0f);
    }
    if (enable < 0.0f) {
        enable += 1.0f;
        if (a.beat > s1 + 40.0f + lim) {
            // With setting2 = 5 the output is on for 50 cycles, this one included, unless a new
            // quiet run arms it again first.
            enable = 10.0f * slot.setting2();
            quiet = 0.0f;
        }
    }
    float level = 0.0f;
    if (enable > 0.0f) {
        level = 255.0f;
        enable -= 1.0f;
    }
    // What counts as quiet rises with the mid and high averages and with the quiet run itself:
    // averages summing to 50 give 50 at the start and 70.5 after 400 cycles.
    float silence = quiet / 50.0f + 30.0f + (a.midAvg + a.highAvg) * (quiet / 1600.0f + 0.4f);
    silence = std::min(silence, 110.0f);
    quiet = std::min(quiet, 500.0f);
    quiet = a.beat < silence ? quiet + 1.0f : 0.0f;

    publish(context, kDebugRowStroboQuiet, "konf[7]", quiet);
    publish(context, kDebugRowStroboEnable, "konf[5]", enable);
    publish(context, kDebugRowStroboLimit, "longAvgBass", s1 + 40.0f + lim);
    publish(context, kDebugRowStroboSilence, "prah ticha", silence);
    return finish(slot, level);
}

float EvaluateStroboEnablerStyler(SymptomSlot& slot, EvaluationContext& context) {
    const AnalysisState& a = *context.analysis;
    float& envelope = slot.params[kW4];
    float& rise = slot.params[kW5];
    float& saturation = slot.params[kW6];
    float& hold = slot.params[kW7];
    float& enable = slot.params[kW8];
    const float s1 = slot.setting1();

    float x = a.beat;
    if (x > 255.0f && a.beatAvg < 180.0f)
        x = 255.0f;
    if (x <= envelope) {
        if (hold < 1.0f)
            envelope = (10.0f * envelope + a.beatAvg) / 12.0f;
        if (hold > 0.0f)
            hold -= 1.0f;
    } else {
        envelope = (2.0f * x + envelope) / 3.0f;
        rise = ((a.beat - a.midAvg) + 10.0f * rise) / 11.0f;
        hold = 10.0f;
    }
    // A slow average, one part new to 30 parts old, that rests at 128 when the bracketed
    // difference is zero.
    saturation =
        (((1.1f * a.volume - a.beat / 10.0f) - a.intensity) * 1.2f + 128.0f + 30.0f * saturation) /
        31.0f;
    saturation = std::clamp(saturation, 0.0f, 255.0f);

    float d = std::max(std::clamp(rise, 0.0f, 255.0f) - saturation, 0.0f);
    if (s1 - 25.0f < a.volumeAvg && a.bassAvg > 80.0f) {
        d = std::max(d + (a.highAvg - a.midAvg) + (a.bassAvg - 80.0f), 0.0f);
    }
    // On and off have separate thresholds. With setting1 = 75 the output starts above 105 and is
    // cut below 25; in between the counter just runs down. The cut comes last, so weak bass wins
    // over a start.
    if (d > s1 + 30.0f)
        enable = 20.0f * slot.setting2() + 1.0f;
    if (a.bassAvg < 40.0f || d < (s1 + 25.0f) / 4.0f)
        enable = 0.0f;

    float level = 0.0f;
    if (enable > 0.0f) {
        level = 255.0f;
        enable -= 1.0f;
    }
    // The averages are still meaningless right after start-up or "Reset".
    if (a.cycleCount < 100)
        level = 0.0f;
    return finish(slot, level);
}

void registerBeatKinds(EvaluatorTable& table) {
    table[kBeatDetectionI] = EvaluateBeatDetection1;
    table[kBeatDetectionII] = EvaluateBeatDetection2;
    table[kBeatDetectionIII] = EvaluateBeatDetection3;
    table[kDynamicRange] = EvaluateDynamicRange;
    table[kStroboEnabler] = EvaluateStroboEnabler;
    table[kBeatDetectionIV] = EvaluateBeatDetection4;
    table[kStroboEnablerStyler] = EvaluateStroboEnablerStyler;
    table[kRiseDetect] = EvaluateRiseDetect;
}

}  // namespace tarvolin
