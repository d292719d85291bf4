#include "symptoms/windows/symptom_settings_texts.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace tarvolin {

namespace {
// The note names the Tone Detector's frequency is shown with, starting at c. The table has 14
// places, so a note name drifts against the octave; people know the texts as they are.
constexpr std::array<const char*, 14> kNoteNames = {"c",  "c2", "d",  "d2", "e",  "e1", "f",
                                                    "f2", "g",  "g2", "a",  "a2", "h",  "h1"};
}  // namespace

std::string Slider1ValueText(const std::string& label, int position) {
    char text[48];
    if (label == "DMX Channel") {
        std::snprintf(text, sizeof text, "[%d]", position + 1);
    } else if (label == "Tone") {
        const double frequency = (position + 1) * 43.164 - 34.0;
        const int semitones =
            static_cast<int>(std::log(std::pow(frequency / 440.0, 12.0)) / std::log(2.0));
        // Positions 0..255 give semitones between -67 and 55; keep any other within the table.
        int note = (semitones + 80) % static_cast<int>(kNoteNames.size());
        if (note < 0) {
            note += static_cast<int>(kNoteNames.size());
        }
        std::snprintf(text, sizeof text, "[%d/%s]", static_cast<int>(frequency),
                      kNoteNames[static_cast<std::size_t>(note)]);
    } else {
        std::snprintf(text, sizeof text, "[%d%%]", position * 100 / 255);
    }
    return text;
}

std::string Slider2ValueText(const std::string& label, int position, float timeFactor,
                             int cyclePeriodMs) {
    char text[48];
    if (label == "Speed") {
        std::snprintf(text, sizeof text, "[%d %%]", 100 - 2 * position);
    } else if (label == "Output Force" || label == "Output Limit" || label == "Output Level") {
        std::snprintf(text, sizeof text, "[%d %%]", 2 * position);
    } else if (label == "Output Multiple") {
        std::snprintf(text, sizeof text, "[%d %%]", 4 * position);
    } else {
        const float ms =
            static_cast<float>(position) * timeFactor * static_cast<float>(cyclePeriodMs);
        if (ms >= 1000.0f) {
            std::snprintf(text, sizeof text, "[%.1f s]", static_cast<double>(ms / 1000.0f));
        } else {
            std::snprintf(text, sizeof text, "[%d ms]", static_cast<int>(ms));
        }
    }
    return text;
}

}  // namespace tarvolin
