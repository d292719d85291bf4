/*
 * Edits a short list of pan/tilt points and converts it from and to a chase. Point k lives in
 * points_[k], but its time is times_[k + 1], because the chase's start column owns times_[0];
 * inserting and removing must shift both arrays together and put -1 behind the last point. There
 * is at least one point, and selected_ stays below count_, which the editing methods rely on when
 * they index without checks. Positions are kept uninverted; inversion is applied only when a
 * label, scene or chase is produced.
 */
#include "scenes/track_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvolin {
namespace {

// The shapes were tuned with this value; a more precise pi moves two circle points by one.
constexpr double kPi = 3.14159;

int clampValue(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 0, 255));
}
// Truncates towards zero before clamping, so 226.9 gives 226.
int clampValue(double v) {
    return clampValue(static_cast<long long>(std::trunc(v)));
}

// Returns a zero-based index, or -1 when no channel is marked.
int firstChannel(const DmxUniverse& set) {
    for (int c = 0; c < kDmxChannels; ++c)
        if (set[c] != 0)
            return c;
    return -1;
}

bool anyChannel(const DmxUniverse& set) {
    return firstChannel(set) >= 0;
}

// Mirrors within 0..255, so 127 becomes 128. `v` must already be in that range.
std::uint8_t axisValue(int v, bool invert) {
    return static_cast<std::uint8_t>(invert ? 255 - v : v);
}

}  // namespace

const char* trackShapeName(TrackShape shape) {
    // Indexed by the enum value, so the order must follow TrackShape.
    static constexpr const char* kNames[kTrackShapeCount] = {
        "Random", "Circle", "Square", "Line Hor.",     "Line Ver.",  "Diagonal 1", "Diagonal 2",
        "Elipse", "Center", "ZigZag", "Previous pos.", "First pos.", "Doubled",    "Half Size"};
    return kNames[static_cast<int>(shape)];
}

// Starts with one point of two seconds; the -1 left in times_[2] ends the list.
TrackPath::TrackPath() {
    times_.fill(-1.0f);
    times_[0] = 0.0f;
    times_[1] = 2.0f;
}

void TrackPath::load(const ChaseData& chase, const AxisChannelSets& axis) {
    times_ = chase.times;
    selected_ = 0;
    points_[0] = TrackPoint{};
    const int scenes = std::min(chase.sceneCount(), kMaxPoints);
    // An empty chase still yields one point. Its times_[1] is the negative terminator, hence the
    // two seconds set below.
    count_ = std::max(scenes, 1);
    if (scenes == 0)
        times_[1] = 2.0f;
    const int cx = firstChannel(axis.axisX);
    const int cy = firstChannel(axis.axisY);
    // A chase without scenes has no positions to give: its one point stays at (5, 5).
    for (int k = 0; k < scenes; ++k) {
        TrackPoint& p = points_[k];
        // The first marked channel of each axis stands for all of them. With one axis unmarked its
        // coordinate becomes 5; with neither marked the points are left alone, apart from point 0,
        // which was reset above.
        if (cx >= 0 && cy >= 0) {
            p = {chase.at(cx, k + 1), chase.at(cy, k + 1)};
        } else if (cx >= 0) {
            p = {chase.at(cx, k + 1), 5};
        } else if (cy >= 0) {
            p = {5, chase.at(cy, k + 1)};
        }
    }
}

void TrackPath::select(int index) {
    selected_ = std::clamp(index, 0, count_ - 1);
}

void TrackPath::setSelectedTime(float seconds) {
    // A negative or NaN time would end the list when the chase is read, cutting off the points
    // behind it, so both become 0, as does infinity.
    times_[selected_ + 1] = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void TrackPath::setPoint(int index, int x, int y) {
    points_[index] = {clampValue(static_cast<long long>(x)), clampValue(static_cast<long long>(y))};
}

void TrackPath::move(int dx, int dy, bool all) {
    for (int k = 0; k < count_; ++k) {
        if (!all && k != selected_)
            continue;
        // Each point is clamped on its own, so spacing can be lost at the edge: 250 and 240 moved
        // by 10 give 255 and 250, and moving back gives 245 and 240.
        setPoint(k, points_[k].x + dx, points_[k].y + dy);
    }
}

void TrackPath::insertAfterSelected(float seconds) {
    if (count_ >= kMaxPoints)
        return;
    const int at = selected_ + 1;
    // Runs from the back so nothing is overwritten before it is copied. With 3 points and the
    // first selected, points 2 and 1 move to 3 and 2, and their times from places 3 and 2 to 4 and
    // 3.
    for (int k = count_; k > at; --k) {
        points_[k] = points_[k - 1];
        times_[k + 1] = times_[k];
    }
    points_[at] = TrackPoint{};
    times_[at + 1] = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    ++count_;
    if (count_ + 1 < kChaseColumns)
        times_[count_ + 1] = -1.0f;
    selected_ = at;
}

void TrackPath::removeSelected() {
    if (count_ < 2)
        return;
    for (int k = selected_; k + 1 < count_; ++k) {
        points_[k] = points_[k + 1];
        times_[k + 1] = times_[k + 2];
    }
    --count_;
    times_[count_ + 1] = -1.0f;
    // The selection stays at the same index and so lands on the following point; only after
    // deleting the last one does it step back.
    if (selected_ >= count_)
        selected_ = count_ - 1;
}

void TrackPath::resize(bool inwards, bool coarse) {
    // A step is a quarter or a thirtieth of the distance to the centre, truncated: x = 27 moves
    // inwards to 52 or 30. Points nearer than 4 or 30 units stay put, and a step out does not
    // exactly undo a step in, since 52 goes back to 34.
    const int f = coarse ? 4 : 30;
    for (int k = 0; k < count_; ++k) {
        const int dx = (kCentre - points_[k].x) / f;
        const int dy = (kCentre - points_[k].y) / f;
        if (inwards)
            setPoint(k, points_[k].x + dx, points_[k].y + dy);
        else
            setPoint(k, points_[k].x - dx, points_[k].y - dy);
    }
}

void TrackPath::applyShape(TrackShape shape, bool all, TrackRandom& random) {
    const int n = count_;
    // Spacing for the line shapes. Using 256 lets 5 points reach the edge: 0, 64, 128, 192 and
    // 256, clamped to 255. With 20 points the step is 13 and the last lands on 247. A single point
    // gets 0 to avoid dividing by zero.
    const int s = n > 1 ? 256 / (n - 1) : 0;
    auto each = [&](auto place) {
        for (int i = 0; i < n; ++i)
            place(i, points_[i]);
    };
    switch (shape) {
        case TrackShape::Random:
            each([&](int, TrackPoint& p) {
                // The first draw becomes Y and the second X; swapping them would change the path a
                // given seed produces.
                const int r1 = random.draw();
                const int r2 = random.draw();
                p = {r2 * 255 / 32767, r1 * 255 / 32767};
            });
            break;
        case TrackShape::Circle:
        case TrackShape::Ellipse: {
            const bool circle = shape == TrackShape::Circle;
            each([&](int i, TrackPoint& p) {
                // Divides by n, not n - 1, so the last point does not repeat the first. Point 0 is
                // at the largest Y: (127, 227) for the circle, (127, 182) for the ellipse.
                const double a = 2 * kPi * i / n;
                p = {clampValue((circle ? 100 : 110) * std::sin(a) + 127),
                     clampValue((circle ? 100 : 55) * std::cos(a) + 127)};
            });
            break;
        }
        case TrackShape::Square: {
            static constexpr TrackPoint kCorners[4] = {{78, 78}, {78, 178}, {178, 178}, {178, 78}};
            // Points from the fifth on keep their positions; fewer than four take just the first
            // corners.
            for (int i = 0; i < std::min(n, 4); ++i)
                points_[i] = kCorners[i];
            break;
        }
        case TrackShape::LineHorizontal:
            each([&](int i, TrackPoint& p) { p = {clampValue(1LL * i * s), 127}; });
            break;
        case TrackShape::LineVertical:
            each([&](int i, TrackPoint& p) { p = {127, clampValue(1LL * i * s)}; });
            break;
        case TrackShape::Diagonal1:
            each([&](int i, TrackPoint& p) {
                p = {clampValue(1LL * i * s), clampValue(1LL * i * s)};
            });
            break;
        case TrackShape::Diagonal2:
            each([&](int i, TrackPoint& p) {
                // Y runs down as X runs up; with 5 points the last Y is 255 - 256 = -1, clamped to
                // 0.
                p = {clampValue(1LL * i * s), clampValue(255LL - 1LL * i * s)};
            });
            break;
        case TrackShape::ZigZag:
            each([&](int i, TrackPoint& p) {
                p = {i % 2 == 0 ? 0 : 255, clampValue(1LL * i * s)};
            });
            break;
        case TrackShape::Center:
            for (int k = 0; k < n; ++k)
                if (all || k == selected_)
                    points_[k] = {kCentre, kCentre};
            break;
        case TrackShape::PreviousPosition:
            if (selected_ > 0)
                points_[selected_] = points_[selected_ - 1];
            break;
        case TrackShape::FirstPosition:
            points_[selected_] = points_[0];
            break;
        case TrackShape::Doubled:
            // Selecting a point shows its time, which the inserted copy then takes.
            for (int i = 0; i < count_; i += 2) {
                // Each copy lands at i + 1, so stepping by two reaches the next original: A B
                // becomes A A B B. At the limit the insert is refused and the count check skips
                // the copy, so 12 points end as 20 with the first eight doubled.
                select(i);
                const int before = count_;
                insertAfterSelected(time(i));
                if (count_ > before)
                    points_[selected_] = points_[i];
            }
            break;
        case TrackShape::HalfSize:
            // Removal shifts the rest down, so stepping by one deletes every second original: A B
            // C D loses B, then D at index 2.
            for (int i = 1; i < count_; ++i) {
                select(i);
                removeSelected();
            }
            break;
    }
}

std::string TrackPath::label(bool invertX, bool invertY) const {
    const TrackPoint p = points_[selected_];
    char text[64];
    // The index shown is zero-based, so the first of four points reads "[0/4]".
    std::snprintf(text, sizeof text, "[%d/%d]: X = %d  Y = %d", selected_, count_,
                  invertX ? 255 - p.x : p.x, invertY ? 255 - p.y : p.y);
    return text;
}

void TrackPath::applyToScene(SceneData& scene, const AxisChannelSets& axis, bool invertX,
                             bool invertY) const {
    const TrackPoint p = points_[selected_];
    for (int c = 0; c < kDmxChannels; ++c)
        if (axis.axisX[c] != 0)
            scene[c] = axisValue(p.x, invertX);
    // Runs after the pan loop, so a channel marked for both axes ends with the tilt value.
    for (int c = 0; c < kDmxChannels; ++c)
        if (axis.axisY[c] != 0)
            scene[c] = axisValue(p.y, invertY);
}

bool TrackPath::axesSet(const AxisChannelSets& axis) {
    return anyChannel(axis.axisX) && anyChannel(axis.axisY);
}

void TrackPath::writeInto(ChaseData& chase, const SceneData& scene, const AxisChannelSets& axis,
                          const TrackWriteOptions& options) const {
    // Built up in layers, later ones winning: the old chase, then the scene's non-zero channels in
    // all 22 columns, then the track. A layer that is switched off leaves 0 where nothing else
    // writes. Columns behind the last point can keep mixed-in values.
    ChaseData written;
    if (options.mixWithChase)
        written.values = chase.values;
    if (options.mixWithScene) {
        for (int c = 0; c < kDmxChannels; ++c)
            if (scene[c] != 0)
                for (int k = 0; k < kChaseColumns; ++k)
                    written.at(c, k) = scene[c];
    }
    for (int k = 0; k < count_; ++k) {
        const std::uint8_t x = axisValue(points_[k].x, options.invertX);
        const std::uint8_t y = axisValue(points_[k].y, options.invertY);
        for (int c = 0; c < kDmxChannels; ++c)
            if (axis.axisX[c] != 0)
                written.at(c, k + 1) = x;
        for (int c = 0; c < kDmxChannels; ++c)
            if (axis.axisY[c] != 0)
                written.at(c, k + 1) = y;
    }
    chase.values = written.values;
    // Replaces the times even when mixing, so the chase's length follows the track rather than its
    // former scenes.
    chase.times = times_;
}

}  // namespace tarvolin
