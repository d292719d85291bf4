// The path of a moving light's pan and tilt: up to 20 points on a 256 x 256 pad, each with a fade
// time, loaded from a chase and written back into one. The track generator window is a view over
// it; everything it does to the points lives here so it can be tested without a display.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "scenes/scene_data.h"

namespace tarvolin {

struct TrackPoint {
    int x = 5;
    int y = 5;
    bool operator==(const TrackPoint&) const = default;
};

// The shapes of "Set Path", in the order of its drop-down.
enum class TrackShape {
    Random,
    Circle,
    Square,
    LineHorizontal,
    LineVertical,
    Diagonal1,
    Diagonal2,
    Ellipse,
    Center,
    ZigZag,
    PreviousPosition,
    FirstPosition,
    Doubled,
    HalfSize,
};
inline constexpr int kTrackShapeCount = 14;

// The drop-down's texts, index = TrackShape.
const char* trackShapeName(TrackShape shape);

// Draws for "Random": two successive values 0..32767 per point. Seeded once per window, so a
// session's paths differ from the last one's; tests give their own seed.
class TrackRandom {
public:
    explicit TrackRandom(std::uint32_t seed = std::random_device{}()) : engine_(seed) {}
    int draw() { return static_cast<int>(engine_() % 32768u); }

private:
    std::minstd_rand engine_;
};

// How a track goes into the chase and onto the working scene.
struct TrackWriteOptions {
    bool mixWithScene = true;
    bool mixWithChase = true;
    bool invertX = false;
    bool invertY = false;
};

class TrackPath {
public:
    static constexpr int kMaxPoints = kChaseMaxScenes;
    static constexpr int kCentre = 127;

    TrackPath();

    // Takes the chase's times and, through the first pan and tilt channels, its points. Points
    // whose axis has no channel keep the position they had before.
    void load(const ChaseData& chase, const AxisChannelSets& axis);

    int count() const { return count_; }
    int selected() const { return selected_; }
    void select(int index);
    TrackPoint point(int index) const { return points_[index]; }

    // A point's fade time in seconds (the chase's times[index + 1]).
    float time(int index) const { return times_[index + 1]; }
    // Negative times give 0.
    void setSelectedTime(float seconds);
    const std::array<float, kChaseColumns>& times() const { return times_; }

    // Placements clamp every value to 0..255.
    void setPoint(int index, int x, int y);
    // Moves the selected point, or every point with `all`, by (dx, dy).
    void move(int dx, int dy, bool all);

    // A new point behind the selected one, at (5, 5) with `seconds` (negative gives 0); it
    // becomes the selected one. Nothing happens at 20 points.
    void insertAfterSelected(float seconds);
    // Deletes the selected point unless it is the only one.
    void removeSelected();

    // Every point towards ("Size In") or away from ("Size Out") the centre, in big steps with
    // `coarse` ("+10").
    void resize(bool inwards, bool coarse);

    // `all` is "Get All": the single-point shapes then move every point.
    void applyShape(TrackShape shape, bool all, TrackRandom& random);

    // "[%d/%d]: X = %d  Y = %d" for the selected point, inverted where asked.
    std::string label(bool invertX, bool invertY) const;

    // What "Scene On" puts on the working scene: the selected point's X on every pan channel,
    // then its Y on every tilt channel.
    void applyToScene(SceneData& scene, const AxisChannelSets& axis, bool invertX,
                      bool invertY) const;

    // Both axes need a channel, otherwise the written track moves nothing.
    static bool axesSet(const AxisChannelSets& axis);

    // Writes the points into columns 1..count of `chase` (mixed as asked) and the local times
    // over its times.
    void writeInto(ChaseData& chase, const SceneData& scene, const AxisChannelSets& axis,
                   const TrackWriteOptions& options) const;

private:
    std::array<TrackPoint, kMaxPoints> points_{};
    std::array<float, kChaseColumns> times_{};
    int count_ = 1;
    int selected_ = 0;
};

}  // namespace tarvolin
