/*
 * Checks the edits that change a shape in place: inserting, moving and removing points, setting
 * bends and levels, doubling and halving steps, and drawing strokes. Most tests start from the
 * default shape or from parsed text, make a few edits, compare the touched points exactly and then
 * run a shared check of the rules a shape must keep. Out-of-range heights are expected to be
 * clamped, while bad indices and crowded positions are expected to change nothing or to return -1.
 */
#include "shape/shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>

namespace {

using zel::kMinGap;
using zel::Shape;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The text holds the kind, then the points as x,y,bend, then the step levels, parted by
// semicolons. EXPECT is used because ASSERT needs a function that returns void; a failed parse is
// reported with its text and the test runs on.
Shape shapeFrom(const char* text) {
    Shape shape;
    EXPECT_TRUE(shape.parse(text)) << text;
    return shape;
}

// The invariants every edit must keep.
void expectValid(const Shape& shape) {
    // The counts are asserted first because the lines below index with them: a pointCount of 0
    // would make pointCount - 1 wrap round. A failed ASSERT leaves only this helper, not the
    // calling test.
    ASSERT_GE(shape.pointCount, 2u);
    ASSERT_LE(shape.pointCount, zel::kMaxPoints);
    ASSERT_GE(shape.stepCount, 1u);
    ASSERT_LE(shape.stepCount, zel::kMaxSteps);
    EXPECT_EQ(shape.points[0].x, 0.0f);
    EXPECT_EQ(shape.points[shape.pointCount - 1].x, 1.0f);
    for (std::size_t i = 0; i < shape.pointCount; ++i) {
        const auto& p = shape.points[i];
        if (i > 0) {
            // Only a strict rise is asked for, not kMinGap, since parsed shapes may hold points
            // closer than that.
            EXPECT_GT(p.x, shape.points[i - 1].x) << "point " << i;
        }
        // Written as two comparisons joined by && so that NaN fails too.
        EXPECT_TRUE(p.y >= 0.0f && p.y <= 1.0f) << "point " << i;
        EXPECT_TRUE(p.bend >= -1.0f && p.bend <= 1.0f) << "point " << i;
    }
    for (std::size_t i = 0; i < shape.stepCount; ++i) {
        EXPECT_TRUE(shape.levels[i] >= 0.0f && shape.levels[i] <= 1.0f) << "level " << i;
    }
}

TEST(ShapeInsert, RefusesPointTooCloseToTheStart) {
    Shape shape;
    EXPECT_EQ(shape.insertPoint(0.0003f, 1.0f), -1);
    EXPECT_EQ(shape.pointCount, 2u);
}

TEST(ShapeInsert, SplitsSegmentKeepingItsBendAndClampsHeight) {
    Shape shape;
    EXPECT_EQ(shape.insertPoint(0.5f, 2.0f), 1);
    ASSERT_EQ(shape.pointCount, 3u);
    EXPECT_EQ(shape.points[1].x, 0.5f);
    EXPECT_EQ(shape.points[1].y, 1.0f);
    // The default segment has bend 0.5. Both halves carry it on: the left point keeps it and the
    // new point takes a copy.
    EXPECT_EQ(shape.points[1].bend, 0.5f);
    EXPECT_EQ(shape.points[0].bend, 0.5f);
    EXPECT_EQ(shape.points[2].x, 1.0f);
    EXPECT_EQ(shape.points[2].y, 1.0f);
    EXPECT_EQ(shape.points[2].bend, 0.0f);
}

TEST(ShapeInsert, KeepsPointsSortedAndReturnsTheirIndex) {
    Shape shape;
    EXPECT_EQ(shape.insertPoint(0.5f, 0.1f), 1);
    // Lands before 0.5, so it also gets index 1 and pushes 0.5 to index 2; 0.75 then goes in at 3.
    EXPECT_EQ(shape.insertPoint(0.25f, 0.2f), 1);
    EXPECT_EQ(shape.insertPoint(0.75f, 0.3f), 3);
    EXPECT_EQ(shape.insertPoint(0.1f, -4.0f), 1);
    ASSERT_EQ(shape.pointCount, 6u);
    EXPECT_EQ(shape.points[1].x, 0.1f);
    EXPECT_EQ(shape.points[1].y, 0.0f);
    EXPECT_EQ(shape.points[2].x, 0.25f);
    EXPECT_EQ(shape.points[3].x, 0.5f);
    EXPECT_EQ(shape.points[4].x, 0.75f);
    EXPECT_EQ(shape.points[4].y, 0.3f);
    expectValid(shape);
}

struct InsertCase {
    float x;
    int expected;
};

// GoogleTest prints a failing parameter through this operator, which it finds because it shares
// the struct's namespace.
std::ostream& operator<<(std::ostream& out, const InsertCase& c) {
    return out << "x " << c.x;
}

class ShapeInsertGap : public testing::TestWithParam<InsertCase> {};

TEST_P(ShapeInsertGap, KeepsTheSmallestGapToBothNeighbours) {
    Shape shape = shapeFrom("curve;0,0,0 0.5,1,0 1,1,0;1");
    EXPECT_EQ(shape.insertPoint(GetParam().x, 0.5f), GetParam().expected) << GetParam().x;
    expectValid(shape);
}

// The points stand at 0, 0.5 and 1. A distance of exactly kMinGap is accepted, 0.4996 is refused
// for being 0.0004 from the middle point, and 0.499 and 0.501 fit on either side of it with index
// 1 and 2. Positions on or beyond the ends and NaN give -1.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeInsertGap,
                         testing::Values(InsertCase{0.0f, -1}, InsertCase{-2.0f, -1}, InsertCase{kMinGap, 1},
                                         InsertCase{0.4996f, -1}, InsertCase{0.499f, 1}, InsertCase{0.5f, -1},
                                         InsertCase{0.5004f, -1}, InsertCase{0.501f, 2},
                                         InsertCase{0.9996f, -1}, InsertCase{0.999f, 2}, InsertCase{1.0f, -1},
                                         InsertCase{7.0f, -1}, InsertCase{kNaN, -1}));

TEST(ShapeInsert, RefusesTheHundredTwentyNinthPoint) {
    Shape shape;
    // The two end points plus 126 inserts make 128. Spacing them by 1/127, about 0.0079, keeps
    // each insert clear of the gap rule.
    for (int i = 1; i <= 126; ++i) {
        ASSERT_GE(shape.insertPoint(static_cast<float>(i) / 127.0f, 0.5f), 0) << i;
    }
    ASSERT_EQ(shape.pointCount, zel::kMaxPoints);
    // Halfway between the first two points, about 0.0039 from each, so only the full count can be
    // the reason for refusal.
    EXPECT_EQ(shape.insertPoint(0.5f / 127.0f, 0.5f), -1);
    EXPECT_EQ(shape.pointCount, zel::kMaxPoints);
    expectValid(shape);
}

TEST(ShapeMove, ClampsHeightAndKeepsEndPositions) {
    Shape shape;
    // An end point takes the new height but not the new position.
    shape.movePoint(0, 0.4f, 2.0f);
    shape.movePoint(1, 0.4f, -3.0f);
    EXPECT_EQ(shape.points[0].x, 0.0f);
    EXPECT_EQ(shape.points[0].y, 1.0f);
    EXPECT_EQ(shape.points[1].x, 1.0f);
    EXPECT_EQ(shape.points[1].y, 0.0f);
}

TEST(ShapeMove, IgnoresIndexPastTheCount) {
    Shape shape;
    const Shape before = shape;
    shape.movePoint(2, 0.5f, 0.5f);
    // The largest index there is: adding 1 to it wraps to 0, so a bounds check written as index +
    // 1 < count would let it through.
    shape.movePoint(static_cast<std::size_t>(-1), 0.5f, 0.5f);
    EXPECT_EQ(shape, before);
}

struct MoveCase {
    float x;
    float expectedX;
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) {
    return out << "x " << c.x;
}

class ShapeMoveLimit : public testing::TestWithParam<MoveCase> {};

TEST_P(ShapeMoveLimit, StaysBetweenItsNeighbours) {
    // The moved point sits between 0.25 and 0.75, so its x may run from 0.2505 to 0.7495. NaN ends
    // at the lower limit, and the height is applied in each case.
    Shape shape = shapeFrom("curve;0,0,0 0.25,1,0 0.5,1,0 0.75,1,0 1,1,0;1");
    shape.movePoint(2, GetParam().x, 0.25f);
    EXPECT_FLOAT_EQ(shape.points[2].x, GetParam().expectedX);
    EXPECT_EQ(shape.points[2].y, 0.25f);
    expectValid(shape);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShapeMoveLimit,
                         testing::Values(MoveCase{0.6f, 0.6f}, MoveCase{0.1f, 0.2505f},
                                         MoveCase{0.9f, 0.7495f}, MoveCase{0.2505f, 0.2505f},
                                         MoveCase{-1.0f, 0.2505f}, MoveCase{kNaN, 0.2505f}));

TEST(ShapeMove, UpperLimitWinsWhenNeighboursAreClose) {
    // With neighbours at 0.5 and 0.5008 the lower limit is 0.5005 and the upper 0.5003, so both
    // cannot hold. Taking the upper one still leaves the point right of 0.5, which keeps the
    // order.
    Shape shape = shapeFrom("curve;0,0,0 0.5,0,0 0.5004,0,0 0.5008,0,0 1,1,0;1");
    shape.movePoint(2, 0.1f, 0.0f);
    EXPECT_FLOAT_EQ(shape.points[2].x, 0.5008f - kMinGap);
    expectValid(shape);
}

TEST(ShapeMove, PointStaysWhenTheUpperLimitWouldPassTheLeftNeighbour) {
    // Here the upper limit is 0.50002 - 0.0005 = 0.49952, left of the neighbour at 0.5. Using it
    // would break the order, so x stays and only the height changes.
    Shape shape = shapeFrom("curve;0,0,0 0.5,0,0 0.50001,0,0 0.50002,0,0 1,1,0;1");
    shape.movePoint(2, 0.9f, 0.5f);
    EXPECT_EQ(shape.points[2].x, 0.50001f);
    EXPECT_EQ(shape.points[2].y, 0.5f);
    expectValid(shape);
}

TEST(ShapeRemove, EndsAndIndicesPastTheCountAreKept) {
    Shape shape = shapeFrom("curve;0,0,0 0.5,1,0 1,1,0;1");
    const Shape before = shape;
    shape.removePoint(0);
    shape.removePoint(2);
    shape.removePoint(3);
    shape.removePoint(static_cast<std::size_t>(-1));
    EXPECT_EQ(shape, before);
}

TEST(ShapeRemove, LaterPointsMoveDown) {
    Shape shape = shapeFrom("curve;0,0,0.1 0.25,1,0.2 0.5,0.5,0.3 1,1,0;1");
    // The point that moves into index 1 brings its own height and bend along, not those of the
    // removed one.
    shape.removePoint(1);
    ASSERT_EQ(shape.pointCount, 3u);
    EXPECT_EQ(shape.points[1].x, 0.5f);
    EXPECT_EQ(shape.points[1].y, 0.5f);
    EXPECT_EQ(shape.points[1].bend, 0.3f);
    EXPECT_EQ(shape.points[2].x, 1.0f);
    shape.removePoint(1);
    EXPECT_EQ(shape.pointCount, 2u);
    // With two points left, index 1 is now the end at x = 1.
    shape.removePoint(1);
    EXPECT_EQ(shape.pointCount, 2u) << "the last point cannot be removed";
    expectValid(shape);
}

TEST(ShapeBend, ClampedAndNeverOnTheLastPoint) {
    Shape shape;
    shape.setBend(0, 2.0f);
    EXPECT_EQ(shape.points[0].bend, 1.0f);
    shape.setBend(0, -1.5f);
    EXPECT_EQ(shape.points[0].bend, -1.0f);
    shape.setBend(0, -0.25f);
    EXPECT_EQ(shape.points[0].bend, -0.25f);
    // The last point starts no segment, so its bend stays 0.
    shape.setBend(1, 0.7f);
    shape.setBend(static_cast<std::size_t>(-1), 0.7f);
    EXPECT_EQ(shape.points[1].bend, 0.0f);
    // No exact result is set for NaN, only that the bend stays within -1 to 1.
    shape.setBend(0, kNaN);
    expectValid(shape);
}

TEST(ShapeLevel, ClampedAndOnlyWithinTheCount) {
    Shape shape;
    shape.setLevel(3, -1.0f);
    shape.setLevel(4, 0.25f);
    shape.setLevel(5, 9.0f);
    // The default shape has 16 steps, so 16 is the first index outside; that level keeps its 1.
    shape.setLevel(16, 0.0f);
    EXPECT_EQ(shape.levels[3], 0.0f);
    EXPECT_EQ(shape.levels[4], 0.25f);
    EXPECT_EQ(shape.levels[5], 1.0f);
    EXPECT_EQ(shape.levels[16], 1.0f) << "past the step count";
    shape.setLevel(6, kNaN);
    expectValid(shape);
}

TEST(ShapeSteps, DoublingSplitsEveryStep) {
    Shape shape = shapeFrom("steps;0,0,0 1,1,0;0.25 1 0");
    ASSERT_TRUE(shape.doubleSteps());
    ASSERT_EQ(shape.stepCount, 6u);
    const float expected[] = {0.25f, 0.25f, 1.0f, 1.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(shape.levels[i], expected[i]) << i;
    }
}

TEST(ShapeSteps, DoublingStopsAtSixtyFour) {
    Shape shape;
    // Setting the count directly skips the edit methods, which gives a start of 32 steps without
    // parsing a long text.
    shape.stepCount = 32;
    EXPECT_TRUE(shape.doubleSteps());
    EXPECT_EQ(shape.stepCount, 64u);
    EXPECT_FALSE(shape.doubleSteps());
    EXPECT_EQ(shape.stepCount, 64u);
    // 33 doubled would be 66, above 64, so the call returns false and leaves the count alone.
    shape.stepCount = 33;
    EXPECT_FALSE(shape.doubleSteps());
    EXPECT_EQ(shape.stepCount, 33u);
}

TEST(ShapeSteps, HalvingKeepsEveryOtherAndDropsAnOddLast) {
    Shape shape = shapeFrom("steps;0,0,0 1,1,0;0.1 0.2 0.3 0.4 0.5");
    // Five steps become 5 / 2 = 2, taken from indices 0 and 2; index 4 has no partner and is
    // dropped.
    ASSERT_TRUE(shape.halveSteps());
    ASSERT_EQ(shape.stepCount, 2u);
    EXPECT_EQ(shape.levels[0], 0.1f);
    EXPECT_EQ(shape.levels[1], 0.3f);
    ASSERT_TRUE(shape.halveSteps());
    EXPECT_EQ(shape.stepCount, 1u);
    EXPECT_EQ(shape.levels[0], 0.1f);
    EXPECT_FALSE(shape.halveSteps());
    EXPECT_EQ(shape.stepCount, 1u);
}

// Points 0.2 apart with heights rising by 0.1, so a height tells which point it is. The bends of
// 0.3 make a straightened segment show up as 0.
const char* kSixPoints = "curve;0,0.1,0.3 0.2,0.2,0.3 0.4,0.3,0.3 0.6,0.4,0.3 0.8,0.5,0.3 1,0.6,0.3;1";

TEST(ShapeStroke, ReplacesCoveredPointsWithAStraightLinePoint) {
    Shape shape = shapeFrom(kSixPoints);
    // The stroke covers 0.4 and 0.6, which go, and lays one point at its target: 6 - 2 + 1 = 5.
    // The segment from 0.2 now leads to the new point, so its bend drops to 0, while segments
    // further away keep theirs.
    shape.drawStroke(0.3f, 0.7f, 0.9f);
    ASSERT_EQ(shape.pointCount, 5u);
    EXPECT_EQ(shape.points[1].x, 0.2f);
    EXPECT_EQ(shape.points[1].bend, 0.0f) << "left neighbour straightened";
    EXPECT_EQ(shape.points[2].x, 0.7f);
    EXPECT_EQ(shape.points[2].y, 0.9f);
    EXPECT_EQ(shape.points[2].bend, 0.0f);
    EXPECT_EQ(shape.points[3].x, 0.8f);
    EXPECT_EQ(shape.points[3].bend, 0.3f);
    EXPECT_EQ(shape.points[0].bend, 0.3f);
    expectValid(shape);
}

TEST(ShapeStroke, BackwardStrokeEndsAtItsTarget) {
    Shape shape = shapeFrom(kSixPoints);
    // The same two points are covered, but the new one lies at 0.3, where the stroke ends, with
    // its height raised from -1 to 0.
    shape.drawStroke(0.7f, 0.3f, -1.0f);
    ASSERT_EQ(shape.pointCount, 5u);
    EXPECT_EQ(shape.points[2].x, 0.3f);
    EXPECT_EQ(shape.points[2].y, 0.0f);
    EXPECT_EQ(shape.points[3].x, 0.8f);
    expectValid(shape);
}

// The point at the start is the previous step's and stays; the one at the target is replaced.
struct StrokeEdgeCase {
    float from;
    float to;
    float keptX;
};

class ShapeStrokeEdges : public ::testing::TestWithParam<StrokeEdgeCase> {};

TEST_P(ShapeStrokeEdges, KeepTheStartAndReplaceTheTarget) {
    const StrokeEdgeCase& c = GetParam();
    Shape shape = shapeFrom(kSixPoints);
    shape.drawStroke(c.from, c.to, 0.5f);
    // The target's old point is removed and a new one laid in its place, so the count stays at 6.
    ASSERT_EQ(shape.pointCount, 6u);
    const auto at = [&](float x) {
        return std::find_if(shape.points.begin(), shape.points.begin() + 6,
                            [x](const zel::ShapePoint& p) { return p.x == x; });
    };
    ASSERT_NE(at(c.keptX), shape.points.begin() + 6);
    // The point at x has index x * 5, and adding 0.5 before the cast rounds to the nearest: 0.6
    // gives 3.5, so 3.
    EXPECT_EQ(at(c.keptX)->y, shapeFrom(kSixPoints).points[static_cast<size_t>(c.keptX * 5.0f + 0.5f)].y);
    ASSERT_NE(at(c.to), shape.points.begin() + 6);
    EXPECT_EQ(at(c.to)->y, 0.5f);
    expectValid(shape);
}

INSTANTIATE_TEST_SUITE_P(Directions, ShapeStrokeEdges,
                         ::testing::Values(StrokeEdgeCase{0.2f, 0.4f, 0.2f},
                                           StrokeEdgeCase{0.6f, 0.4f, 0.6f}));

TEST(ShapeStroke, StepsOfOneStrokeKeepEveryPointTheyLay) {
    Shape shape;
    float from = 0.1f;
    // Starting and ending at the same place lays a single point, as at the first press of a drag.
    shape.drawStroke(from, from, 0.2f);
    for (int i = 1; i <= 10; ++i) {
        const float to = 0.1f + 0.01f * static_cast<float>(i);
        shape.drawStroke(from, to, i % 2 == 0 ? 0.2f : 0.8f);
        // Each step starts exactly where the last one ended. That start point is kept, so 1 + 10
        // points pile up beside the two ends, 13 in all.
        from = to;
    }
    ASSERT_EQ(shape.pointCount, 13u);
    for (size_t i = 1; i <= 11; ++i) {
        EXPECT_NEAR(shape.points[i].x, 0.1f + 0.01f * static_cast<float>(i - 1), 1e-6f);
        // Step i lands at index i + 1, so the odd and even heights swap places compared with the
        // loop above.
        EXPECT_EQ(shape.points[i].y, i % 2 == 1 ? 0.2f : 0.8f);
        EXPECT_EQ(shape.points[i].bend, 0.0f);
    }
    expectValid(shape);
}

TEST(ShapeStroke, EndsOfTheRoundSetTheirHeights) {
    Shape shape = shapeFrom(kSixPoints);
    // A target of -2 counts as 0. The points at 0.2 and 0.4 are covered and go, and the first
    // point takes the height without a new point being laid or its bend being changed.
    shape.drawStroke(0.5f, -2.0f, 0.75f);
    ASSERT_EQ(shape.pointCount, 4u);
    EXPECT_EQ(shape.points[0].y, 0.75f);
    EXPECT_EQ(shape.points[0].bend, 0.3f);
    EXPECT_EQ(shape.points[1].x, 0.6f);
    shape.drawStroke(0.9f, 3.0f, 2.0f);
    ASSERT_EQ(shape.pointCount, 4u);
    EXPECT_EQ(shape.points[3].y, 1.0f);
    // A stroke over the whole round removes the points inside but keeps both ends.
    shape.drawStroke(0.0f, 1.0f, 0.2f);
    ASSERT_EQ(shape.pointCount, 2u);
    EXPECT_EQ(shape.points[1].y, 0.2f);
    expectValid(shape);
}

TEST(ShapeStroke, TooCloseToANeighbourAddsNothing) {
    Shape shape = shapeFrom(kSixPoints);
    // The target is 0.0003 from the point at 0.4, under the smallest gap. The covered point at 0.6
    // is still removed, and 0.4 keeps its height and bend because no new segment starts there.
    shape.drawStroke(0.65f, 0.4003f, 0.9f);
    EXPECT_EQ(shape.pointCount, 5u) << "0.6 removed, nothing added beside 0.4";
    EXPECT_EQ(shape.points[2].x, 0.4f);
    EXPECT_EQ(shape.points[2].y, 0.3f);
    EXPECT_EQ(shape.points[2].bend, 0.3f);
    shape.drawStroke(kNaN, kNaN, kNaN);
    expectValid(shape);
}

TEST(ShapeEdits, KindSwitchKeepsCurveAndSteps) {
    Shape shape = shapeFrom("curve;0,0.3,0.2 0.5,1,0 1,0.3,0;0.5 1");
    const std::string curveText = shape.toText();
    shape.kind = zel::ShapeKind::Steps;
    // Both kind names have five letters, so replacing the first five characters must give the
    // whole text: points and levels are written out for either kind.
    EXPECT_EQ(shape.toText(), "steps" + curveText.substr(5));
}

} // namespace
