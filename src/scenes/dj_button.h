// The 24 hand-played buttons of the DJ window; the cycle's DJ stage reads the current one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scenes/scene_data.h"

namespace tarvolin {

inline constexpr int kDjButtons = 24;
inline constexpr const char* kDjDefaultLabel = "right button to set";

enum DjContent : std::int32_t {
    kDjNone = 0,
    kDjScene = 1,
    kDjChase = 2,
    kDjProject = 3,
    kDjButtonsFile = 4,
};

struct DjButton {
    std::int32_t index = 0;
    std::uint8_t active = 0;
    std::int32_t content = kDjNone;
    std::uint8_t solo = 0;
    std::uint8_t restart = 1;
    std::uint8_t level = 255;  // 1 during the one cycle after a step request
    SceneData scene{};
    ChaseData chase{};
    std::string fileName;  // "" when none; UTF-8
    std::string label = kDjDefaultLabel;
    std::int32_t step = 0;

    DjButton() { chase.times.fill(-1.0f); }

    // Back to the cleared state; the index is kept.
    void clear() {
        const std::int32_t keep = index;
        *this = DjButton{};
        index = keep;
    }
};

}  // namespace tarvolin
