// Kinds that follow the loudness of the music and of its bands continuously: level curves,
// smoothed and zoomed band averages, primary-colour selectors, intensity followers, saturation,
// zero-crossing speed, a muffled-sound detector and a mid-range speaker detector.
#include <algorithm>
#include <cmath>

#include "audio/debug_info.h"
#include "symptoms/evaluator_patterns.h"
#include "symptoms/evaluator_table.h"
#include "symptoms/shared_detector_state.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {
namespace {

constexpr int kDebugRowFrequencySaturation = 9;

// Stores and returns a level as the cycle sees it: limited to 0..255 and truncated toward zero.
float finish(SymptomSlot& slot, float level) {
    const float v = TruncLevel(level);
    slot.output() = v;
    return v;
}

// Peak hold with W5 as the hold counter and W6 as the peak.
float peakHold(SymptomSlot& slot, float x, float holdLength) {
    return PeakHold(x, slot.params[kW6], slot.params[kW5], holdLength);
}

// Bass, Mid and High Level Output: a steep curve, so only strong bands come through.
float levelCurve(SymptomSlot& slot, float band) {
    const float x = std::min(slot.setting1() / 100.0f * band, 255.0f);
    const float r = x / 255.0f;
    const float y = 255.0f * r * r * r * r;
    return finish(slot, peakHold(slot, y, slot.setting2()));
}

float bassLevelOutput(SymptomSlot& s, EvaluationContext& c) {
    return levelCurve(s, c.analysis->bass);
}
float midLevelOutput(SymptomSlot& s, EvaluationContext& c) {
    return levelCurve(s, c.analysis->mid);
}
float highLevelOutput(SymptomSlot& s, EvaluationContext& c) {
    return levelCurve(s, c.analysis->high);
}

// Average Bass, Mid, High: at the default Speed 5 the analysis average scaled by Output Force;
// any other Speed smooths the band itself and Output Force has no effect.
float bandAverage(SymptomSlot& slot, float average, float band) {
    const float s2 = slot.setting2();
    float v;
    if (s2 == 5.0f) {
        v = slot.setting1() / 100.0f * average;
    } else {
        const float w = 30.0f * s2 + 1.0f;
        v = (w * slot.params[kW4] + band) / (w + 1.0f);
    }
    slot.params[kW4] = v;
    return finish(slot, v - 10.0f);
}

float averageBass(SymptomSlot& s, EvaluationContext& c) {
    return bandAverage(s, c.analysis->bassAvg, c.analysis->bass);
}
float averageMid(SymptomSlot& s, EvaluationContext& c) {
    return bandAverage(s, c.analysis->midAvg, c.analysis->mid);
}
float averageHigh(SymptomSlot& s, EvaluationContext& c) {
    return bandAverage(s, c.analysis->highAvg, c.analysis->high);
}

// One band average placed between the smallest and the largest of the three.
float zoom(SymptomSlot& slot, const AnalysisState& a, float average) {
    const float lo = std::min({a.bassAvg, a.midAvg, a.highAvg});
    const float hi = std::max({a.bassAvg, a.midAvg, a.highAvg});
    if (hi - lo <= 0.0001f)
        return finish(slot, 0.0f);
    return finish(slot, 255.0f * (average - lo) / (hi - lo));
}

float averageBassZoom(SymptomSlot& s, EvaluationContext& c) {
    return zoom(s, *c.analysis, c.analysis->bassAvg);
}
float averageMidZoom(SymptomSlot& s, EvaluationContext& c) {
    return zoom(s, *c.analysis, c.analysis->midAvg);
}
float averageHighZoom(SymptomSlot& s, EvaluationContext& c) {
    return zoom(s, *c.analysis, c.analysis->highAvg);
}

// A band dominates when the other two together stay below S1 / 66 of it; once latched (W5) it
// keeps dominating until they reach S1 / 50 of it, so the colour does not flicker.
float primaryColour(SymptomSlot& slot, float own, float others) {
    float& latch = slot.params[kW5];
    const float s1 = slot.setting1();
    if (others < s1 / 66.0f * own)
        latch = 1.0f;
    if (latch != 0.0f && others < s1 / 50.0f * own)
        return finish(slot, 255.0f);
    latch = 0.0f;
    return finish(slot, 0.0f);
}

float primaryColorLow(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    return primaryColour(s, a.bassAvg, a.highAvg + a.midAvg);
}
float primaryColorMid(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    return primaryColour(s, a.midAvg, a.highAvg + a.bassAvg);
}
float primaryColorHigh(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    return primaryColour(s, a.highAvg, a.bassAvg + a.midAvg);
}

// The three band averages are balanced; W4 widens the window while the level is on.
float primaryColorContraposite(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    const float m = (a.bassAvg + a.midAvg + a.highAvg) / 3.0f;
    const float w = (255.0f - s.setting1()) / 20.0f + s.params[kW4];
    auto within = [&](float x) { return x >= m - w && x <= m + w; };
    s.params[kW4] = within(a.bassAvg) && within(a.midAvg) && within(a.highAvg) ? 7.0f : 0.0f;
    return finish(s, s.params[kW4] > 0.0f ? s.setting2() * 5.1f : 0.0f);
}

float averageVolume(SymptomSlot& s, EvaluationContext& c) {
    const float w = 2.0f * s.setting2() + 1.0f;
    s.params[kW4] = (w * s.params[kW4] + c.analysis->volume) / (w + 1.0f);
    return finish(s, std::min(s.setting1() / 128.0f * s.params[kW4], 255.0f));
}

float intensityInFreq(SymptomSlot& s, EvaluationContext& c) {
    const float x = std::min(s.setting1() / 102.0f * c.analysis->volume, 255.0f);
    return finish(s, peakHold(s, x, s.setting2()));
}

float intensityInTime(SymptomSlot& s, EvaluationContext& c) {
    return finish(s, std::min(c.analysis->intensity * s.setting1() / 102.0f, 255.0f));
}

// The previous output is the smoothing state, so it is kept untruncated here; the cycle's output
// stage then stores the truncated level.
float frequencySaturation(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    const float x = ((1.1f * a.volume - a.beat / 10.0f) - a.intensity) * 1.2f + 128.0f;
    s.output() = std::clamp((30.0f * s.output() + x) / 31.0f, 0.0f, 255.0f);
    if (c.debugRows != nullptr && c.debugRows->isOpen())
        c.debugRows->SetDebugRow(kDebugRowFrequencySaturation, "Freq Saturation", s.output());
    return TruncLevel(s.output());
}

float midSpeaker(SymptomSlot& s, EvaluationContext& c) {
    if (c.spectrum == nullptr)
        return finish(s, 0.0f);
    float sum = 0.0f;
    for (int bin = 10; bin <= 59; ++bin)
        sum += (*c.spectrum)[bin];
    const float x = 30.0f * sum;
    float& avg = s.params[kW5];
    if (x > 10.0f)
        avg = (50.0f * avg + x) / 51.0f;
    const bool on = x > (s.setting2() / 50.0f + 1.1f) * avg && x > s.setting1();
    return finish(s, on ? 255.0f : 0.0f);
}

float toneDetector(SymptomSlot& s, EvaluationContext& c) {
    if (c.spectrum == nullptr)
        return finish(s, 0.0f);
    const int bin = SaturatedInt(s.setting1(), 0, 255);
    const float s2 = s.setting2();
    const float x = std::min((*c.spectrum)[bin] * s2 * s2, 255.0f);
    return finish(s, peakHold(s, x, 5.0f));
}

// Zero crossings of the sound block: a bright or noisy sound crosses more often. A sample of 0
// counts on both sides, so silence reads as the fastest sound.
float frequencySpeed(SymptomSlot& s, EvaluationContext& c) {
    if (c.audioBlock == nullptr)
        return finish(s, 0.0f);
    const auto& block = *c.audioBlock;
    int count = 0;
    for (std::size_t i = 0; i + 1 < block.size(); ++i) {
        const int a = block[i];
        const int b = block[i + 1];
        count += (a >= 0 && b <= 0) ? 1 : 0;
        count += (a <= 0 && b >= 0) ? 1 : 0;
    }
    const float level = std::min(static_cast<float>(count), 255.0f);
    s.output() = static_cast<float>(count);
    return level;
}

// One of the three bands stays below its threshold for S2 x 0.4 s; W6, W7, W8 count the quiet
// cycles of high, mid and beat.
float muffled(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    const float s1 = s.setting1();
    const float n = s.setting2() * 400.0f / static_cast<float>(c.periodMs);
    float t = s1 / 100.0f * a.intensityLongAvg;
    if (s.output() > 0.0f)
        t *= 1.2f;
    auto count = [](float& counter, bool quiet) { counter = quiet ? counter + 1.0f : 0.0f; };
    count(s.params[kW6], a.high < t + s1 / 25.0f);
    count(s.params[kW7], a.mid < t);
    count(s.params[kW8], a.beat < t + s1 / 5.0f);
    const bool on = s.params[kW6] > n || s.params[kW7] > n || s.params[kW8] > n;
    return finish(s, on ? 255.0f : 0.0f);
}

float largestOf(const std::array<float, 3>& h) {
    return std::max({h[0], h[1], h[2], 0.0f});
}

// Recent band maxima above a threshold that climbs at every trigger and decays slowly, so a
// sequence of loud passages needs ever more power until the offset W4 has sunk again.
float maxPowerDetect(SymptomSlot& s, EvaluationContext& c) {
    const AnalysisState& a = *c.analysis;
    float& offset = s.params[kW4];
    float& hold = s.params[kW5];
    if (a.cycleCount < 5)
        offset = 0.0f;
    float sum = 0.0f;
    if (c.shared != nullptr) {
        auto& bands = c.shared->maxPower.bands;
        const float latest[3] = {a.beat + a.bass, 0.7f * a.mid, 0.85f * a.high};
        for (int g = 0; g < 3; ++g) {
            bands[g][0] = bands[g][1];
            bands[g][1] = bands[g][2];
            bands[g][2] = latest[g];
            sum += largestOf(bands[g]);
        }
    }
    const float power = sum / 6.0f;
    const float thr = (s.setting1() + a.volumeAvg) * 0.8f + offset;
    if (thr < power) {
        hold = s.setting2();
        offset = (power - thr) + offset + 20.0f;
    }
    if (offset > 0.0f)
        offset -= 0.03f;
    float level = 0.0f;
    if (hold > 0.0f) {
        hold -= 1.0f;
        level = 255.0f;
    }
    s.params[kW6] = power;
    s.params[kW7] = thr;
    return finish(s, level);
}

}  // namespace

void registerLevelKinds(EvaluatorTable& table) {
    table[kBassLevelOutput] = bassLevelOutput;
    table[kMidLevelOutput] = midLevelOutput;
    table[kHighLevelOutput] = highLevelOutput;
    table[kAverageBass] = averageBass;
    table[kAverageMid] = averageMid;
    table[kAverageHigh] = averageHigh;
    table[kPrimaryColorLow] = primaryColorLow;
    table[kPrimaryColorMid] = primaryColorMid;
    table[kPrimaryColorHigh] = primaryColorHigh;
    table[kAverageVolume] = averageVolume;
    table[kIntensityInFreq] = intensityInFreq;
    table[kIntensityInTime] = intensityInTime;
    table[kMaxPowerDetect] = maxPowerDetect;
    table[kFrequencySaturation] = frequencySaturation;
    table[kPrimaryColorContraposite] = primaryColorContraposite;
    table[kMidSpeaker] = midSpeaker;
    table[kAverageBassZoom] = averageBassZoom;
    table[kAverageMidZoom] = averageMidZoom;
    table[kAverageHighZoom] = averageHighZoom;
    table[kToneDetector] = toneDetector;
    table[kFrequencySpeed] = frequencySpeed;
    table[kMuffled] = muffled;
}

}  // namespace tarvolin
