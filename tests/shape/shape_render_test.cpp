/*
 * Checks how a shape becomes numbers, both as a full table and as the value at one position.
 * Expected values come from the segment formula, start + (end - start) * t to the power 6^-bend,
 * where t runs from 0 to 1 within the segment, or from counting how many entries a step fills.
 * Table entries are taken at the middle of their cell, and positions outside the round are clamped
 * to its ends.
 */
#include "shape/shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using zel::kTableSize;
using zel::Shape;

using Table = std::array<float, kTableSize>;

Shape shapeFrom(const char* text) {
    Shape shape;
    EXPECT_TRUE(shape.parse(text)) << text;
    return shape;
}

Table rendered(const Shape& shape) {
    Table table;
    // -1 lies outside the range of heights, so an entry that render() left unwritten would stand
    // out.
    table.fill(-1.0f);
    shape.render(table.data());
    return table;
}

// Entry 0 sits at 0.5 / 2048, about 0.00024, and entry 2047 just below 1, so neither falls exactly
// on an end of the round.
double centre(std::size_t i) {
    return (static_cast<double>(i) + 0.5) / 2048.0;
}

TEST(ShapeRender, DefaultShapeIsAFastRiseFromSilence) {
    const Table table = rendered(Shape{});
    // Bend 0.5 gives an exponent of about 0.408. Being below 1 it lifts small values: 0.00024
    // becomes 0.0335.
    const double exponent = std::pow(6.0, -0.5);
    EXPECT_NEAR(table[0], std::pow(0.5 / 2048.0, exponent), 1e-6);
    EXPECT_NEAR(table[0], 0.0335, 1e-4);
    EXPECT_NEAR(table[1000], std::pow(centre(1000), exponent), 1e-6);
    EXPECT_NEAR(table[2047], std::pow(2047.5 / 2048.0, exponent), 1e-6);
    EXPECT_NEAR(table[2047], 0.9999, 1e-4);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        ASSERT_GT(table[i], 0.0f) << i;
        ASSERT_LT(table[i], 1.0f) << i;
        if (i > 0) {
            ASSERT_GT(table[i], table[i - 1]) << i;
        }
    }
}

TEST(ShapeRender, CurveSegmentsFollowTheirBendExponent) {
    const Shape shape = shapeFrom("curve;0,0.2,-0.7 0.3,0.9,0.25 1,0.1,0;1");
    // Rising segment, negative bend: slow start.
    EXPECT_NEAR(shape.valueAt(0.1f), 0.2 + 0.7 * std::pow(0.1 / 0.3, std::pow(6.0, 0.7)), 1e-5);
    EXPECT_FLOAT_EQ(shape.valueAt(0.3f), 0.9f) << "a point's own position ends the segment before it";
    // Falling segment, positive bend: fast start.
    EXPECT_NEAR(shape.valueAt(0.65f), 0.9 - 0.8 * std::pow(0.5, std::pow(6.0, -0.25)), 1e-5);
    EXPECT_NEAR(shape.valueAt(0.9f), 0.9 - 0.8 * std::pow(0.6 / 0.7, std::pow(6.0, -0.25)), 1e-5);
    const Table table = rendered(shape);
    // Entry 77 lies at about 0.038, in the rising segment, and entry 1500 at about 0.733, in the
    // falling one.
    EXPECT_NEAR(table[77], 0.2 + 0.7 * std::pow(centre(77) / 0.3, std::pow(6.0, 0.7)), 1e-5);
    EXPECT_NEAR(table[1500], 0.9 - 0.8 * std::pow((centre(1500) - 0.3) / 0.7, std::pow(6.0, -0.25)), 1e-5);
}

TEST(ShapeRender, FullBendsReachExponentsSixAndOneSixth) {
    const Shape shape = shapeFrom("curve;0,0,1 0.5,1,-1 1,0,0;1");
    // 0.125 is a quarter of the way through the first segment. 0.75 is halfway through the second,
    // where 0.5 to the sixth is 1/64 and the height about 0.984.
    EXPECT_NEAR(shape.valueAt(0.125f), std::pow(0.25, 1.0 / 6.0), 1e-5);
    EXPECT_NEAR(shape.valueAt(0.75f), 1.0 - std::pow(0.5, 6.0), 1e-5);
}

TEST(ShapeRender, StraightSegmentWithoutBendIsLinear) {
    const Shape shape = shapeFrom("curve;0,1,0 1,0,0;1");
    const Table table = rendered(shape);
    EXPECT_NEAR(table[0], 1.0 - centre(0), 1e-6);
    EXPECT_NEAR(table[1234], 1.0 - centre(1234), 1e-6);
}

TEST(ShapeRender, TableMatchesValueAtEverywhere) {
    Shape shape;
    shape.randomize(31, 1.0f);
    // Segments 0.0005 wide cover about one table entry (0.0005 * 2048 = 1.024), which tests that
    // render() changes segment at the same entry as valueAt().
    ASSERT_TRUE(shape.parse("curve;0,0.5,0.9 0.0005,1,-0.4 0.25,0,0.3 0.2505,0.75,-1 0.6,0.1,0 1,0.5,0;1"));
    const Table table = rendered(shape);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        // Compared without tolerance, so both ways must reach the same float.
        ASSERT_EQ(table[i], shape.valueAt((static_cast<float>(i) + 0.5f) / 2048.0f)) << i;
    }
}

TEST(ShapeRender, SixteenStepsChangeEveryHundredTwentyEightEntries) {
    Shape shape;
    shape.kind = zel::ShapeKind::Steps;
    for (std::size_t i = 0; i < 16; ++i) {
        shape.setLevel(i, static_cast<float>(i) / 16.0f);
    }
    const Table table = rendered(shape);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        ASSERT_EQ(table[i], static_cast<float>(i / 128) / 16.0f) << i;
    }
}

TEST(ShapeRender, ThreeStepsChangeAtEntries683And1365) {
    // A step is 2048 / 3 = 682.67 entries wide. The middle of entry 682 is 682.5, still in the
    // first step, and 683.5 is in the second; the next border, 1365.33, falls between 1364.5 and
    // 1365.5.
    const Table table = rendered(shapeFrom("steps;0,0,0 1,1,0;0.25 0.5 0.75"));
    EXPECT_EQ(table[0], 0.25f);
    EXPECT_EQ(table[682], 0.25f);
    EXPECT_EQ(table[683], 0.5f);
    EXPECT_EQ(table[1364], 0.5f);
    EXPECT_EQ(table[1365], 0.75f);
    EXPECT_EQ(table[2047], 0.75f);
}

TEST(ShapeRender, SixtyFourStepsAndOneStep) {
    Shape shape = shapeFrom("steps;0,0,0 1,1,0;0.5");
    for (float value : rendered(shape)) {
        ASSERT_EQ(value, 0.5f);
    }
    // Raising the count directly brings in levels the text did not set, which hold 1. Each step is
    // now 32 entries wide, so the last begins at 2016.
    shape.stepCount = 64;
    shape.setLevel(63, 0.0f);
    const Table table = rendered(shape);
    EXPECT_EQ(table[2015], 1.0f);
    EXPECT_EQ(table[2016], 0.0f);
}

class ShapeFlatCurve : public testing::TestWithParam<float> {};

TEST_P(ShapeFlatCurve, IsConstantWhateverTheBend) {
    Shape shape = shapeFrom("curve;0,0.4,0 1,0.4,0;1");
    shape.setBend(0, GetParam());
    for (float value : rendered(shape)) {
        // Exact equality holds because the bend only scales a height difference of 0.
        ASSERT_EQ(value, 0.4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bends, ShapeFlatCurve, testing::Values(-1.0f, -0.3f, 0.0f, 0.7f, 1.0f));

TEST(ShapeValueAt, ClampsPositionForCurves) {
    const Shape shape = shapeFrom("curve;0,0.2,0.5 0.5,1,0 1,0.7,0;1");
    EXPECT_EQ(shape.valueAt(0.0f), 0.2f);
    EXPECT_EQ(shape.valueAt(-1.0f), 0.2f);
    EXPECT_EQ(shape.valueAt(1.0f), 0.7f);
    EXPECT_EQ(shape.valueAt(2.0f), 0.7f);
    // NaN is treated like a position at the start.
    EXPECT_EQ(shape.valueAt(std::numeric_limits<float>::quiet_NaN()), 0.2f);
}

TEST(ShapeValueAt, ClampsPositionForSteps) {
    const Shape shape = shapeFrom("steps;0,0,0 1,1,0;0.3 1 0.6");
    EXPECT_EQ(shape.valueAt(-1.0f), 0.3f);
    EXPECT_EQ(shape.valueAt(0.0f), 0.3f);
    // 1.0 * 3 would give step index 3, one past the last, so the position must be held to index 2.
    EXPECT_EQ(shape.valueAt(1.0f), 0.6f) << "the end of the round belongs to the last step";
    EXPECT_EQ(shape.valueAt(2.0f), 0.6f);
}

} // namespace
