// The fixed catalogue of the 54 symptom kinds: names as the kind list shows them, the labels of the
// two sliders, the time factor of a time-valued second slider and the settings a new slot gets.
// A kind's code is its position here, which is also its position in the main window's kind list.
#pragma once

#include <array>

#include "symptoms/symptom_slot.h"

namespace tarvolin {

// Codes of the kinds, in catalogue order.
enum SymptomKind : SymptomType {
    // The numbers serve as indexes: symptomKindInfo reads the catalogue row at this position and
    // registerSpecialKinds fills the evaluator table by it. Catalogue rows carry no code of their
    // own, so inserting or reordering a kind here without moving its row gives slots another
    // kind's labels and defaults.
    kBeatDetectionI = 0,
    kBeatDetectionII = 1,
    kBeatDetectionIII = 2,
    kBassLevelOutput = 3,
    kMidLevelOutput = 4,
    kHighLevelOutput = 5,
    kAverageBass = 6,
    kAverageMid = 7,
    kAverageHigh = 8,
    kPrimaryColorLow = 9,
    kPrimaryColorMid = 10,
    kPrimaryColorHigh = 11,
    kAverageVolume = 12,
    kIntensityInFreq = 13,
    kIntensityInTime = 14,
    kIntensityThresholdAverage = 15,
    kIntensityThresholdInstantaneous = 16,
    kMaxPowerDetect = 17,
    kFrequencySaturation = 18,
    kDynamicRange = 19,
    kStroboEnabler = 20,
    kMoveVolumeSpeed = 21,
    kBpmExperimental = 22,
    kSilentDetection = 23,
    // With its defaults of 0 and 0 the start delay is 0 cycles and the threshold 0, so it latches
    // on in cycle 1 at any volume of 0 or more.
    kPlaySceneChase = 24,
    kAuto = 25,
    kStrobo = 26,
    kSubmaster = 27,
    kPrimaryColorContraposite = 28,
    kMidSpeaker = 29,
    kBeatDetectionIV = 30,
    kStroboEnablerStyler = 31,
    kBpmII = 32,
    // ResetSymptomDefaults tests for this code and sets all the chase times to 0, not to the -1
    // end mark that other clearing routines put after the first column.
    kTimeReloader = 33,
    kRiseDetect = 34,
    kAverageBassZoom = 35,
    kAverageMidZoom = 36,
    kAverageHighZoom = 37,
    kBpmIIISpeedOutput = 38,
    kBpmIIIFastDetect = 39,
    kBpmIIISlowDetect = 40,
    kNoInputSignal = 41,
    kVolumeIsLoud = 42,
    kVolumeIsQuiet = 43,
    kVolumeRise = 44,
    kVolumeFall = 45,
    kBpmIII = 46,
    kVolumeContinuous = 47,
    // The evaluator multiplies the input by setting2 / 50, so the default 50 passes it unchanged
    // and 25 turns an input of 200 into 100.
    kExternalDmxIn = 48,
    // Its place in the list matters, because it scales only what earlier slots have composed. At
    // the default multiple 25 and a gate factor of 1, a scene value of 255 leaves a channel as it
    // is (25 x 255 / 6375 = 1), while 51 turns 200 into 40.
    kSceneMultiplier = 49,
    // The default setting1 of 10 selects 11 x 43.164 - 34, about 440.8 Hz.
    kToneDetector = 50,
    kFrequencySpeed = 51,
    kNoBeats = 52,
    // The highest code; kSymptomKinds must stay one above it, since it sizes the catalogue and
    // bounds the lookup.
    kMuffled = 53,
};

// One row of the catalogue. The texts are string literals, so the pointers stay valid for the
// whole run and nobody frees them.
struct SymptomKindInfo {
    const char* name;
    const char* slider1Label;
    const char* slider2Label;
    // For No Beats, a slider at 5 with factor 20 means 100 cycles. A factor of 1 does not prove
    // that the slider is a time: External DMX IN has it too, and its second slider is a
    // multiplier.
    int timeFactor;  // cycles per step of a time-valued second slider
    // Not bound to the 0..255 of a level: Time Reloader starts at 10000000, which a float still
    // holds exactly.
    float defaultSetting1;
    float defaultSetting2;
    const char* remarks;  // "" when none
};

// The row order must match SymptomKind. Too many rows fail to compile, but too few leave zeroed
// rows at the end, whose text pointers are null.
inline constexpr std::array<SymptomKindInfo, kSymptomKinds> kSymptomCatalogue = {{
    {"Beat Detection I", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Beat Detection II (disco)", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Beat Detection III (rock)", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Bass Level Output", "Output Force", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Mid Level Output", "Output Force", "Backwardness Cutoff", 1, 102, 5, ""},
    {"High Level Output", "Output Force", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Average Bass", "Output Force", "Speed", 1, 102, 5, ""},
    {"Average Mid", "Output Force", "Speed", 1, 102, 5, ""},
    {"Average High", "Output Force", "Speed", 1, 102, 5, ""},
    {"Primary Color Low", "Sensitivity", "Output Level", 1, 102, 5, ""},
    {"Primary Color Mid", "Sensitivity", "Output Level", 1, 102, 5, ""},
    {"Primary Color High", "Sensitivity", "Output Level", 1, 102, 5, ""},
    {"Average Volume", "Output Force", "Speed", 1, 102, 5, ""},
    {"Intensity in freq", "Output Force", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Intensity in time", "Output Force", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Intensity Threshold Average", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Intensity Threshold Instantaneous", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Max Power Detect", "Threshold", "Backwardness Cutoff", 1, 125, 30, ""},
    {"Frequency Saturation", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Dynamic Range", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Strobo Enabler", "Threshold", "Backwardness Cutoff", 10, 107, 30, ""},
    {"Move Volume Speed", "Threshold", "Speed", 1, 26, 20,
     "setting2 of projects of format version 17 or lower is converted on loading"},
    {"BPM (experimental)", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Silent Detection", "Threshold", "Backwardness Cutoff", 1, 51, 10, ""},
    {"Play Scene, Chase", "Threshold", "Backwardness Cutoff", 1, 0, 0, ""},
    {"Auto", "Threshold", "Speed", 1, 102, 40, ""},
    {"Strobo", "Pulse Ratio", "Speed", 1, 102, 5, ""},
    {"Submaster", "Output Force", "Backwardness Cutoff", 1, 102, 5,
     "the setting window opens with \"Hold\" toggled"},
    {"Primary Color Contraposite", "Sensitivity", "Output Level", 1, 102, 5, ""},
    {"Mid Speaker", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Beat Detection IV (dynamic)", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Strobo Enabler Styler", "Threshold", "Backwardness Cutoff", 20, 102, 5, ""},
    {"BPM II", "Threshold", "Lead Time", 1, 102, 5, ""},
    {"Time Reloader", "-", "-", 1, 10000000, 0,
     "edited in the \"Reload Project Setting\" window, not in the symptom setting window; adding "
     "also clears its chase"},
    {"Rise Detect", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Average Bass Zoom", "Output Force", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Average Mid Zoom", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Average High Zoom", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"BPM III Speed Output", "Threshold", "Output Force", 1, 51, 20, ""},
    {"BPM III Fast Detect", "Threshold", "Output Force", 1, 51, 20, ""},
    {"BPM III Slow Detect", "Threshold", "Output Force", 1, 51, 20, ""},
    {"No Input Signal", "Threshold", "Time to Active", 10, 102, 5, ""},
    {"Volume is Loud", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Volume is Quiet", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Volume Rise", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"Volume Fall", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"BPM III", "Threshold", "Backwardness Cutoff", 1, 51, 5, ""},
    {"Volume Continuous", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"External DMX IN", "DMX Channel", "Output Limit", 1, 0, 50,
     "setting1 is an input channel index: channel setting1 + 1"},
    {"Scene Multipler", "Threshold", "Output Multiple", 1, 0, 25, ""},
    {"Tone Detector", "Tone", "Output Force", 1, 10, 28,
     "setting1 selects a frequency: (setting1 + 1) x 43.164 - 34 Hz"},
    {"Frequency Speed", "Threshold", "Backwardness Cutoff", 1, 102, 5, ""},
    {"No Beats", "Threshold", "Time to Active", 20, 102, 5, ""},
    {"Muffled", "Threshold", "Time to Active", 20, 102, 7, ""},
}};

// The catalogue entry of a kind, or nullptr for a free entry (kNoSymptom) or any code beyond 53.
inline const SymptomKindInfo* symptomKindInfo(int kind) {
    // The negative test must come before the cast, which would turn -1 into a huge index. A free
    // entry's 250 needs no test of its own as long as kSymptomKinds stays at or below it.
    if (kind < 0 || kind >= kSymptomKinds)
        return nullptr;
    // Points into the constant table, so callers may keep it. On nullptr, ResetSymptomDefaults
    // stays with its general settings of 102 and 5.
    return &kSymptomCatalogue[static_cast<std::size_t>(kind)];
}

}  // namespace tarvolin
