// The light pictures every subsystem passes around: one universe of 512 channels, a scene, a chase
// of up to 20 scenes with fade times, and the pan/tilt channel marks of moving lights.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvolin {

inline constexpr int kDmxChannels = 512;
inline constexpr int kChaseColumns = 22;
inline constexpr int kChaseMaxScenes = 20;

// Channel n (1..512) lives at index n - 1; 0 is off, 255 full.
using DmxUniverse = std::array<std::uint8_t, kDmxChannels>;

// A universe in which 0 means "this scene does not drive the channel".
using SceneData = DmxUniverse;

// 22 columns of 512 channels, stored channel-major (channel c, column k at c * 22 + k), and 22
// fade times in seconds. Column 0 is the start column, 1..20 the scenes, 21 a spare; the first
// time of -1 after times[0] ends the list.
struct ChaseData {
    std::array<std::uint8_t, kDmxChannels * kChaseColumns> values{};
    std::array<float, kChaseColumns> times{};

    std::uint8_t& at(int channelIndex, int column) {
        return values[static_cast<std::size_t>(channelIndex) * kChaseColumns + column];
    }
    std::uint8_t at(int channelIndex, int column) const {
        return values[static_cast<std::size_t>(channelIndex) * kChaseColumns + column];
    }

    // All values 0, times[0] = 0 and times[1..21] = -1.
    void makeEmpty() {
        values.fill(0);
        times.fill(-1.0f);
        times[0] = 0.0f;
    }

    // Number of consecutive non-negative times from times[1] on.
    int sceneCount() const {
        int n = 0;
        while (n + 1 < kChaseColumns && times[n + 1] >= 0.0f) ++n;
        return n;
    }

    bool operator==(const ChaseData&) const = default;
};

// Non-zero marks a channel as belonging to the pan (X) or tilt (Y) axis of a moving light.
struct AxisChannelSets {
    DmxUniverse axisX{};
    DmxUniverse axisY{};
    bool operator==(const AxisChannelSets&) const = default;
};

}  // namespace tarvolin
