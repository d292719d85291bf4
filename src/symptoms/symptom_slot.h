// One music symptom's record and the fixed 56-entry table that holds a project's symptoms.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scenes/scene_data.h"

namespace tarvolin {

// Code of a kind: its position in the catalogue, 0..53; 250 marks a free entry.
using SymptomType = std::uint8_t;
inline constexpr SymptomType kNoSymptom = 250;
inline constexpr int kSymptomKinds = 54;
inline constexpr int kMaxSymptoms = 54;
inline constexpr int kSymptomEntries = 56;
inline constexpr int kPlayerEntry = 55;  // plays the scene window's and the DJ buttons' chases

// A stored float as an int in lo..hi, truncated toward zero. A project file may hold any float
// (NaN, infinities, 1e38) where a setting belongs, and converting such a value to int directly
// is undefined: NaN gives `lo`, values beyond the range give the nearer end.
constexpr int SaturatedInt(float x, int lo, int hi) {
    if (!(x > static_cast<float>(lo)))
        return lo;
    if (!(x < static_cast<float>(hi)))
        return hi;
    return static_cast<int>(x);
}

// Bits of params[kModeFlags] (held as a float, read back by truncation).
inline constexpr int kZeroOutputEnable = 1;
inline constexpr int kInvertedOutput = 2;
inline constexpr int kChaseMode = 4;

// Indexes into SymptomSlot::params.
enum SlotParam : int {
    kOutput = 0,
    kSetting1 = 1,
    kSetting2 = 2,
    kModeFlags = 3,
    kW4 = 4,
    kW5 = 5,
    kW6 = 6,
    kW7 = 7,
    kW8 = 8,
    kSerial = 9,
};

// Whether the cycle owns a param (its running output and working values) rather than the window
// (the settings a person makes).
constexpr bool IsCycleParam(int param) {
    return param == kOutput || (param >= kW4 && param <= kW8);
}

// Runtime state of the scene/chase player; never saved.
struct PlayState {
    std::int32_t playStep = 1;
    std::uint8_t playTrigger = 0;
    float playElapsed = 0.0f;
    float playDuration = 0.0f;
    std::array<float, kDmxChannels> playDelta{};
};

struct SymptomSlot {
    SymptomType kind = kNoSymptom;
    std::array<float, 10> params{};
    SceneData scene{};
    ChaseData chase{};
    // File name with extension, a channel number as text, "DMX IN", or a Time Reloader's text.
    // Texts in memory are UTF-8. The cycle only reads it.
    std::string targetName;
    PlayState playState;

    // Which symptom of the list this entry is, across edits that move it; 0 until the table
    // hands it to the cycle. Never saved: it lets the cycle keep a moved symptom's running state.
    std::uint32_t identity = 0;
    // How often the window side wrote each of the params the cycle keeps (output and the working
    // values W4..W8); a changed count tells the cycle to take the window's value.
    std::array<std::uint16_t, 10> windowWrites{};

    // Window side: sets one of the cycle's params, e.g. a Time Reloader's answer.
    void setFromWindow(SlotParam param, float value) {
        params[param] = value;
        ++windowWrites[param];
    }

    float& output() { return params[kOutput]; }
    float output() const { return params[kOutput]; }
    float setting1() const { return params[kSetting1]; }
    float setting2() const { return params[kSetting2]; }
    // A value beyond any int (only a damaged file holds one) has no flags set.
    int modeFlags() const {
        const float f = params[kModeFlags];
        return f > -2147483648.0f && f < 2147483648.0f ? static_cast<int>(f) : 0;
    }
};

}  // namespace tarvolin
