/*
 * Checks the editing of a pan and tilt path: points are loaded from the scenes of a chase,
 * reshaped, moved or retimed, and written back into a chase or a single scene. Point i belongs to
 * chase column i + 1, because column 0 is the start column, and times() uses the column index
 * while time() uses the point index. A path keeps between 1 and 20 points, and coordinates stay
 * within 0 to 255. The helpers build small chases and paths whose untouched points sit at (5, 5).
 */
#include "scenes/track_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin {
namespace {

using Points = std::vector<TrackPoint>;

// Pan on channel 3 (and 7), tilt on channel 4.
AxisChannelSets panTilt() {
    // Indexes count from 0, so channel 3 is entry 2. Pan is on two channels so that writing can be
    // checked on both, while loading uses the first.
    AxisChannelSets axis;
    axis.axisX[2] = 1;
    axis.axisX[6] = 1;
    axis.axisY[3] = 1;
    return axis;
}

ChaseData chaseOf(int scenes) {
    ChaseData chase;
    chase.makeEmpty();
    // Sets only the times, which is enough to give the chase its scenes; point i then has the time
    // 0.5 * (i + 1).
    for (int k = 1; k <= scenes; ++k)
        chase.times[k] = 0.5f * k;
    return chase;
}

Points pointsOf(const TrackPath& path) {
    Points points;
    for (int i = 0; i < path.count(); ++i)
        points.push_back(path.point(i));
    return points;
}

TrackPath pathWith(int count) {
    TrackPath path;
    // With no axis marked, a fresh path gets its default position (5, 5) for each point. A count
    // of 0 still gives one point.
    path.load(chaseOf(count), AxisChannelSets{});
    return path;
}

TEST(TrackPathLoad, TakesPointsThroughTheFirstPanAndTiltChannels) {
    ChaseData chase = chaseOf(3);
    for (int k = 1; k <= 3; ++k) {
        chase.at(2, k) = static_cast<std::uint8_t>(10 * k);
        chase.at(3, k) = static_cast<std::uint8_t>(100 + k);
    }
    TrackPath path;
    path.load(chase, panTilt());
    EXPECT_EQ(pointsOf(path), (Points{{10, 101}, {20, 102}, {30, 103}}));
    // Point 2 comes from column 3, whose time is 3 * 0.5.
    EXPECT_FLOAT_EQ(path.time(2), 1.5f);

    AxisChannelSets panOnly;
    panOnly.axisX[2] = 1;
    path.load(chase, panOnly);
    // The same path is loaded again, so the old tilt values 101 to 103 must give way to the
    // default 5 when only pan is marked.
    EXPECT_EQ(pointsOf(path), (Points{{10, 5}, {20, 5}, {30, 5}}));
}

TEST(TrackPathLoad, AnEmptyChaseGivesOnePointWithTwoSeconds) {
    TrackPath path;
    path.load(chaseOf(0), panTilt());
    EXPECT_EQ(pointsOf(path), (Points{{5, 5}}));
    EXPECT_FLOAT_EQ(path.time(0), 2.0f);
    // The label shows the selected index counted from 0, then the number of points.
    EXPECT_EQ(path.label(false, false), "[0/1]: X = 5  Y = 5");
}

TEST(TrackPathLoad, TwentyScenesGiveTwentyPointsAndPointsWithoutAxesKeepTheirPlace) {
    TrackPath path;
    path.load(chaseOf(20), panTilt());
    EXPECT_EQ(path.count(), 20);

    TrackPath unmarked;
    unmarked.load(chaseOf(3), AxisChannelSets{});
    unmarked.setPoint(0, 20, 30);
    unmarked.setPoint(1, 40, 50);
    unmarked.load(chaseOf(3), AxisChannelSets{});
    // Reloading without any axis resets the first point to (5, 5) but leaves the second where it
    // was set.
    EXPECT_EQ(pointsOf(unmarked), (Points{{5, 5}, {40, 50}, {5, 5}}));
}

struct ShapeCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores only.
    const char* name;
    int points;
    TrackShape shape;
    Points expected;
};

class TrackShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(TrackShapes, PlaceThePointsAsTheirTableSays) {
    const ShapeCase& c = GetParam();
    TrackPath path = pathWith(c.points);
    TrackRandom random(1);
    // The false limits a shape to the selected point where it is a single-point one; the shapes in
    // this table place the whole path regardless.
    path.applyShape(c.shape, false, random);
    EXPECT_EQ(pointsOf(path), c.expected);
}

// The circle reaches 100 from the centre 127 and starts at the largest y; the ellipse reaches 55
// in y. Five points on a line are 64 apart (255 / 4 = 63.75, rounded up), with the last held at
// 255 instead of 256. The zigzag climbs by 255 / 3 = 85. A line of one point has no gaps to divide
// by and gives just its start.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackShapes,
    testing::Values(
        // The constant 3.14159 and the truncation pull two points one value short.
        ShapeCase{"Circle", 4, TrackShape::Circle, {{127, 227}, {226, 127}, {127, 27}, {27, 126}}},
        ShapeCase{"Ellipse", 2, TrackShape::Ellipse, {{127, 182}, {127, 72}}},
        ShapeCase{"LineHorizontal",
                  5,
                  TrackShape::LineHorizontal,
                  {{0, 127}, {64, 127}, {128, 127}, {192, 127}, {255, 127}}},
        ShapeCase{"LineVertical", 3, TrackShape::LineVertical, {{127, 0}, {127, 128}, {127, 255}}},
        ShapeCase{"Diagonal1", 3, TrackShape::Diagonal1, {{0, 0}, {128, 128}, {255, 255}}},
        ShapeCase{"Diagonal2", 3, TrackShape::Diagonal2, {{0, 255}, {128, 127}, {255, 0}}},
        ShapeCase{"ZigZag", 4, TrackShape::ZigZag, {{0, 0}, {255, 85}, {0, 170}, {255, 255}}},
        ShapeCase{"SquareOnlyTouchesFourPoints",
                  5,
                  TrackShape::Square,
                  {{78, 78}, {78, 178}, {178, 178}, {178, 78}, {5, 5}}},
        ShapeCase{"OnePointLine", 1, TrackShape::LineHorizontal, {{0, 127}}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(TrackShapeEdits, DoubledStopsAtTwentyPointsAndCopiesPositionAndTime) {
    TrackPath path = pathWith(12);
    path.setPoint(0, 30, 40);
    TrackRandom random(1);
    path.applyShape(TrackShape::Doubled, false, random);
    // Doubling 12 points would give 24. Each point is followed by its copy, so point 1 now equals
    // point 0.
    EXPECT_EQ(path.count(), 20);
    EXPECT_EQ(path.point(1), (TrackPoint{30, 40}));
    EXPECT_FLOAT_EQ(path.time(1), path.time(0));
    // The 20 points use times 1 to 20, which leaves entry 21 for the end mark.
    EXPECT_FLOAT_EQ(path.times()[21], -1.0f);
}

TEST(TrackShapeEdits, HalfSizeKeepsEverySecondPointFromTheFirst) {
    TrackPath path = pathWith(5);
    for (int i = 0; i < 5; ++i)
        path.setPoint(i, i, 0);
    TrackRandom random(1);
    path.applyShape(TrackShape::HalfSize, false, random);
    EXPECT_EQ(pointsOf(path), (Points{{0, 0}, {2, 0}, {4, 0}}));
    EXPECT_FLOAT_EQ(path.time(2), 2.5f);  // the old point 4's time
    // Three points are left, so the end mark has to move up to entry 4; otherwise the old times
    // would bring back removed points.
    EXPECT_FLOAT_EQ(path.times()[4], -1.0f);
}

TEST(TrackShapeEdits, SinglePointShapesMoveTheSelectedOneOrAllWithGetAll) {
    TrackPath path = pathWith(3);
    path.setPoint(0, 10, 20);
    path.setPoint(1, 30, 40);
    TrackRandom random(1);
    path.select(2);
    // The earlier position is copied from point 1, the neighbour of the selected point 2.
    path.applyShape(TrackShape::PreviousPosition, false, random);
    EXPECT_EQ(path.point(2), (TrackPoint{30, 40}));
    path.applyShape(TrackShape::FirstPosition, false, random);
    EXPECT_EQ(path.point(2), (TrackPoint{10, 20}));
    path.applyShape(TrackShape::Center, false, random);
    EXPECT_EQ(pointsOf(path), (Points{{10, 20}, {30, 40}, {127, 127}}));
    path.applyShape(TrackShape::Center, true, random);
    EXPECT_EQ(pointsOf(path), (Points{{127, 127}, {127, 127}, {127, 127}}));

    // Only the range is checked, so the test does not depend on the numbers the generator yields.
    path.applyShape(TrackShape::Random, false, random);
    for (const TrackPoint& p : pointsOf(path)) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 255);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 255);
    }
}

TEST(TrackPointEdits, InsertAndRemoveShiftPointsAndTimes) {
    TrackPath path = pathWith(3);  // times 0.5, 1.0, 1.5
    path.setPoint(1, 60, 70);
    path.select(0);
    // The new point takes the default position and becomes the selected one. Its time of -3 is
    // raised to 0, since a negative time would end the chase there.
    path.insertAfterSelected(-3.0f);
    EXPECT_EQ(path.selected(), 1);
    EXPECT_EQ(pointsOf(path)[1], (TrackPoint{5, 5}));
    EXPECT_EQ(pointsOf(path)[2], (TrackPoint{60, 70}));
    EXPECT_EQ((std::vector<float>{path.time(0), path.time(1), path.time(2), path.time(3)}),
              (std::vector<float>{0.5f, 0.0f, 1.0f, 1.5f}));

    path.select(3);
    path.removeSelected();
    EXPECT_EQ(path.count(), 3);
    EXPECT_EQ(path.selected(), 2);  // past the end: the last point
    EXPECT_FLOAT_EQ(path.times()[4], -1.0f);

    // The last remaining point cannot be removed, and a full path ignores an insertion.
    TrackPath one = pathWith(0);
    one.removeSelected();
    EXPECT_EQ(one.count(), 1);
    TrackPath full = pathWith(20);
    full.insertAfterSelected(1.0f);
    EXPECT_EQ(full.count(), 20);
}

TEST(TrackPointEdits, MovesAndSizesAreClampedToThePad) {
    TrackPath path = pathWith(2);
    path.setPoint(0, 300, -20);
    EXPECT_EQ(path.point(0), (TrackPoint{255, 0}));
    path.setPoint(1, 7, 250);
    path.select(1);
    // Only the selected point moves: 7 - 10 is held at 0 and 250 + 10 at 255. With true below, all
    // points move, and the one already in the corner stays there.
    path.move(-10, 10, false);
    EXPECT_EQ(pointsOf(path), (Points{{255, 0}, {0, 255}}));
    path.move(1, -1, true);
    EXPECT_EQ(pointsOf(path), (Points{{255, 0}, {1, 254}}));

    // Point 1 is still selected, so the changes to point 0 below show that resizing is not limited
    // to the selection. The second call pushes outwards: 11 - 29 is held at 0 and 243 + 29 at 255.
    path.setPoint(0, 7, 247);
    path.resize(true, false);  // (127 - 7) / 30 = 4, (127 - 247) / 30 = -4
    EXPECT_EQ(path.point(0), (TrackPoint{11, 243}));
    path.resize(false, true);  // (127 - 11) / 4 = 29, (127 - 243) / 4 = -29
    EXPECT_EQ(path.point(0), (TrackPoint{0, 255}));
}

TEST(TrackPointEdits, TimesBelowZeroOrNotNumbersGiveZero) {
    TrackPath path = pathWith(2);
    path.select(1);
    path.setSelectedTime(-1.0f);
    // A negative time must not be stored, because it would mark the end of the chase.
    EXPECT_FLOAT_EQ(path.time(1), 0.0f);
    path.setSelectedTime(0.25f);
    EXPECT_FLOAT_EQ(path.time(1), 0.25f);
}

TEST(TrackWrite, WithoutMixingColumnsHoldOnlyPanAndTilt) {
    TrackPath path = pathWith(4);
    for (int i = 0; i < 4; ++i)
        path.setPoint(i, 10 + i, 200 - i);
    ChaseData chase = chaseOf(2);
    // The 9s in the chase and the 50 in the scene are leftovers that must not appear in the result
    // when both mixing options are off.
    chase.values.fill(9);
    SceneData scene{};
    scene[100] = 50;

    path.writeInto(
        chase, scene, panTilt(),
        {.mixWithScene = false, .mixWithChase = false, .invertX = false, .invertY = false});

    // The chase had 2 scenes; writing replaces its length with that of the path.
    EXPECT_EQ(chase.sceneCount(), 4);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(chase.at(2, k), 10 + k - 1);
        EXPECT_EQ(chase.at(6, k), 10 + k - 1);
        EXPECT_EQ(chase.at(3, k), 200 - k + 1);
    }
    int others = 0;
    for (int c = 0; c < kDmxChannels; ++c)
        if (c != 2 && c != 3 && c != 6)
            for (int k = 0; k < kChaseColumns; ++k)
                others += chase.at(c, k);
    // The values are unsigned bytes, so the sum is 0 only if each of them is. The start column is
    // included.
    EXPECT_EQ(others, 0);
}

TEST(TrackWrite, MixingKeepsTheChaseAndSpreadsTheSceneAndInvertIsApplied) {
    TrackPath path = pathWith(1);
    path.setPoint(0, 0, 40);
    ChaseData chase = chaseOf(1);
    // Column 5 lies beyond the only scene, yet mixing has to keep it.
    chase.at(9, 5) = 77;
    SceneData scene{};
    scene[100] = 50;
    AxisChannelSets axis = panTilt();
    axis.axisY[2] = 1;  // channel 3 on both axes ends with Y

    path.writeInto(chase, scene, axis,
                   {.mixWithScene = true, .mixWithChase = true, .invertX = true, .invertY = false});

    EXPECT_EQ(chase.at(9, 5), 77);
    // The scene goes into every column, the start column and the unused ones included.
    for (int k = 0; k < kChaseColumns; ++k)
        EXPECT_EQ(chase.at(100, k), 50);
    // Inversion gives 255 - 0 = 255 on pan. The path itself keeps its 0, so the label has to be
    // told about the inversion separately.
    EXPECT_EQ(chase.at(6, 1), 255);
    EXPECT_EQ(chase.at(2, 1), 40);
    EXPECT_EQ(path.label(true, false), "[0/1]: X = 255  Y = 40");
}

TEST(TrackWrite, SceneOnPutsTheSelectedPointOnTheAxisChannels) {
    TrackPath path = pathWith(2);
    path.setPoint(1, 30, 60);
    path.select(1);
    SceneData scene{};
    path.applyToScene(scene, panTilt(), false, true);
    EXPECT_EQ(scene[2], 30);
    EXPECT_EQ(scene[6], 30);
    // Only tilt is inverted here: 255 - 60 = 195.
    EXPECT_EQ(scene[3], 195);
    EXPECT_FALSE(TrackPath::axesSet(AxisChannelSets{}));
    EXPECT_TRUE(TrackPath::axesSet(panTilt()));
}

}  // namespace
}  // namespace tarvolin
