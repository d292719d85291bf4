// Kinds that react to the loudness situation over seconds: volume thresholds, silence, a missing
// input or missing beats, loud and quiet passages, rising, falling or steady volume, and three
// generators that move by themselves.
#include <algorithm>
#include <cmath>

#include "symptoms/evaluator_patterns.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

float finish(SymptomSlot& slot, float level) {
    const float v = TruncLevel(level);
    slot.output() = v;
    return v;
}

// Pulse with hold on W7: a trigger lights the level for S2 + 1 cycles.
float pulseWithHold(SymptomSlot& slot, bool trigger) {
    return finish(slot, PulseWithHold(trigger, slot.params[kW7], slot.setting2() + 1.0f));
}

float intensityThresholdAverage(SymptomSlot& s, EvaluationContext& c) {
    return pulseWithHold(s, c.analysis->volumeAvg > s.setting1());
}

float intensityThresholdInstantaneous(SymptomSlot& s, EvaluationContext& c) {
    return pulseWithHold(s, c.analysis->volume > 2.0f * s.setting1());
}

float noInputSignal(SymptomSlot& s, EvaluationContext& c) {
    float& quiet = s.params[kW4];
    quiet = s.setting1() <= 2.0f * c.analysis->volume ? 0.0f : quiet + 1.0f;
    return finish(s, quiet > 10.0f * s.setting2() ? 255.0f : 0.0f);
}

// W4 counts the cycles without a beat above the threshold W6; once on (W4 past W7) the threshold
// is 20 % higher, so a single weak beat does not end the state.
float noBeats(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    float& count = s.params[kW4];
    s.params[kW5] = a.beat / 2.0f;
    float thr = (a.intensityLongAvg + 20.0f) * s.setting1() / 100.0f / 2.0f;
    if (count > s.params[kW7])
        thr *= 1.2f;
    s.params[kW6] = thr;
    s.params[kW7] = s.setting2() * 400.0f / static_cast<float>(c.periodMs);
    count = thr <= s.params[kW5] ? 0.0f : count + 1.0f;
    return finish(s, count > s.params[kW7] ? 255.0f : 0.0f);
}

// Deep silence switches on for up to 1000 cycles; loud sound switches off and needs at least 30
// quiet cycles (-600 in steps of 20) before the average can switch on again.
float silentDetection(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    const float s1 = s.setting1();
    float& shortAvg = s.params[kW4];
    float& timer = s.params[kW5];
    shortAvg = (15.0f * shortAvg + a.intensity) / 16.0f;
    if (a.intensityAvg < s1 && timer < 100.0f)
        timer += 20.0f;
    if (2.0f * shortAvg < s1)
        timer = 1000.0f;
    if (s1 < shortAvg / 1.3f)
        timer = -600.0f;
    if (timer > 0.0f) {
        timer -= 1.0f;
        return finish(s, 255.0f);
    }
    return finish(s, 0.0f);
}

// Loud: the long intensity average lags well below 1.7 x the volume average. Quiet: the reverse.
float volumeIsLoud(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    const float t = s.setting1() / 3.0f;
    const float l = 1.7f * a.volumeAvg;
    float& hold = s.params[kW4];
    if (a.intensityLongAvg < l - t) {
        hold = 50.0f;
    } else if (a.intensityLongAvg > l + t) {
        hold = 0.0f;
    }
    float level = 0.0f;
    if (hold > 0.0f) {
        hold -= 1.0f;
        level = 255.0f;
    }
    s.params[kW5] = l;
    s.params[kW7] = a.intensityLongAvg - t;
    return finish(s, level);
}

float volumeIsQuiet(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    const float t = s.setting1() / 3.0f;
    const float l = 1.7f * a.volumeAvg;
    float& hold = s.params[kW4];
    if (a.intensityLongAvg > l + t) {
        hold = 50.0f;
    } else if (a.intensityLongAvg < l - t) {
        hold = 0.0f;
    }
    if (hold > 0.0f) {
        hold -= 1.0f;
        return finish(s, 255.0f);
    }
    return finish(s, 0.0f);
}

enum class Trend { Rise, Fall, Continuous };

// The change of the volume average over the last 200 entries of the kind's ring (W5), against
// the previous average the slot saw (W6). All slots of a kind write the same ring.
float volumeTrend(SymptomSlot& s, EvaluationContext& c, Trend trend) {
    const float avg = c.analysis->volumeAvg;
    float change = 0.0f;
    if (c.shared != nullptr) {
        VolumeChangeRing& ring = trend == Trend::Rise   ? c.shared->volumeRise
                                 : trend == Trend::Fall ? c.shared->volumeFall
                                                        : c.shared->volumeContinuous;
        ring.position = ring.position % VolumeChangeRing::kSize + 1;
        ring.changes[ring.position - 1] = avg - s.params[kW6];
        for (float x : ring.changes)
            change += x;
    }
    s.params[kW5] = change;
    const float limit = s.setting1() / 10.0f;
    float& hold = s.params[kW7];
    float level = trend == Trend::Continuous ? 255.0f : 0.0f;
    const bool triggered = trend == Trend::Rise   ? change > limit
                           : trend == Trend::Fall ? change < -limit
                                                  : (change > limit || change < -limit);
    if (triggered)
        hold = 40.0f;
    if (hold > 0.0f) {
        hold -= 1.0f;
        level = trend == Trend::Continuous ? 0.0f : 255.0f;
    }
    s.params[kW6] = avg;
    return finish(s, level);
}

float volumeRise(SymptomSlot& s, EvaluationContext& c) {
    return volumeTrend(s, c, Trend::Rise);
}
float volumeFall(SymptomSlot& s, EvaluationContext& c) {
    return volumeTrend(s, c, Trend::Fall);
}
float volumeContinuous(SymptomSlot& s, EvaluationContext& c) {
    return volumeTrend(s, c, Trend::Continuous);
}

float triangle(float phase) {
    return phase > 255.0f ? 510.0f - phase : phase;
}

// A triangle wave whose speed follows the smoothed volume; once running the threshold is 5 lower.
float moveVolumeSpeed(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    float& smoothed = s.params[kW6];
    float& running = s.params[kW5];
    float& phase = s.params[kW7];
    smoothed = (20.0f * smoothed + a.volume) / 21.0f;
    if (a.volumeAvg + running <= s.setting1()) {
        running = 0.0f;
        return finish(s, 0.0f);
    }
    running = 5.0f;
    const float r = s.setting2() / 20.0f;
    phase += smoothed / (30.0f * r * r * r * r + 2.0f);
    if (phase > 509.0f)
        phase = 1.0f;
    return finish(s, triangle(phase));
}

float autoTriangle(SymptomSlot& s, EvaluationContext&) {
    float& phase = s.params[kW7];
    phase += 2.0f * (50.0f - s.setting2()) / 3.0f + 0.2f;
    if (phase > 510.0f)
        phase = 0.0f;
    return finish(s, triangle(phase));
}

// One period lasts S2 + 2 cycles: about k + 1 light cycles (W7 from -k up to 0), then dark.
float strobo(SymptomSlot& s, EvaluationContext&) {
    float& counter = s.params[kW7];
    counter += 1.0f;
    const float p = s.setting2() + 1.0f;
    const float k = s.setting1() / 255.0f * p;
    if (counter > p - k)
        counter = -k;
    return finish(s, counter <= 0.0f ? 255.0f : 0.0f);
}

}  // namespace

void registerVolumeKinds(EvaluatorTable& table) {
    table[kIntensityThresholdAverage] = intensityThresholdAverage;
    table[kIntensityThresholdInstantaneous] = intensityThresholdInstantaneous;
    table[kMoveVolumeSpeed] = moveVolumeSpeed;
    table[kSilentDetection] = silentDetection;
    table[kAuto] = autoTriangle;
    table[kStrobo] = strobo;
    table[kNoInputSignal] = noInputSignal;
    table[kVolumeIsLoud] = volumeIsLoud;
    table[kVolumeIsQuiet] = volumeIsQuiet;
    table[kVolumeRise] = volumeRise;
    table[kVolumeFall] = volumeFall;
    table[kVolumeContinuous] = volumeContinuous;
    table[kNoBeats] = noBeats;
}

}  // namespace tarvolin
