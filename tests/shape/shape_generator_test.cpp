/*
 * Checks the seeded generator behind a shape's random roll and its smaller random change. Some
 * tests pin exact output texts, which guard the order of random draws; others sweep many seeds and
 * check what must hold for each roll, such as equal heights at both ends, a first step that is
 * open and limits on how far points stray. Complexity, clamped to 0 to 1, sets how many points and
 * steps a roll has and how often steps open. Seeds are fixed throughout, so even the statistical
 * tests give the same result on each run.
 */
#include "shape/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

using zel::Shape;
using zel::ShapeKind;

// Starts from a default shape, so the result depends on seed and complexity alone and the kind
// stays Curve.
Shape rolled(std::uint32_t seed, float complexity) {
    Shape shape;
    shape.randomize(seed, complexity);
    return shape;
}

TEST(ShapeDice, SameSeedGivesSameShape) {
    EXPECT_EQ(rolled(42, 0.6f).toText(), rolled(42, 0.6f).toText());
    EXPECT_EQ(rolled(0xffffffffu, 1.0f), rolled(0xffffffffu, 1.0f));
}

TEST(ShapeDice, DifferentSeedsGiveDifferentShapes) {
    for (std::uint32_t seed = 1; seed < 50; ++seed) {
        EXPECT_NE(rolled(seed, 0.5f).toText(), rolled(seed + 1, 0.5f).toText()) << seed;
    }
}

TEST(ShapeDice, RollIgnoresThePreviousShape) {
    Shape shape;
    // Six points and thirteen steps, unlike the eight steps that complexity 0.3 gives, so counts
    // or values carried over from the old shape would break the comparison.
    ASSERT_TRUE(shape.parse("curve;0,0,0 0.1,1,1 0.2,0,1 0.3,1,1 0.4,0,1 1,1,-1;0 0 0 0 0 0 0 0 0 0 0 0 0"));
    shape.randomize(9, 0.3f);
    EXPECT_EQ(shape, rolled(9, 0.3f));
}

// Exact results worked out by hand from the generator's draw order (mt19937, 24-bit uniforms).
TEST(ShapeDice, PinnedResults) {
    // One random draw more, less or in another place shifts the values after it and changes these
    // texts. In each of them the last height repeats the first.
    EXPECT_EQ(rolled(1, 0.5f).toText(),
              "curve;0,0.93554,0.058225 0.23463,0.41919,-0.28009 0.41852,0.52455,-0.44332 "
              "0.59435,0.87812,-0.40563 0.75274,0.53441,0.2557 1,0.93554,0;1 0 0 0 1 1 1 0 1 1 1 1 1 1 1 0");
    EXPECT_EQ(
        rolled(12345, 1.0f).toText(),
        "curve;0,0.90792,0.55826 0.12852,0.96465,0.50988 0.26398,0.050488,0.21371 0.39414,0.71745,0.64622 "
        "0.49797,0.36403,-0.26162 0.63693,0.43964,-0.55603 0.76436,0.83269,0.74102 0.86365,0.67687,0.3558 "
        "1,0.90792,0;1 0 1 1 1 1 1 0 1 1 1 0 0 1 1 0 0 1 1 1 0 0 0 1 1 1 1 1 1 0 1 1");
    EXPECT_EQ(rolled(7, 0.0f).toText(), "curve;0,0.30801,0.057744 1,0.30801,0;1 1 0 1 0 0 0 0");
}

struct StructureCase {
    float complexity;
    std::uint64_t steps;
    std::uint64_t points;
};

std::ostream& operator<<(std::ostream& out, const StructureCase& c) {
    return out << "complexity " << c.complexity;
}

class ShapeDiceStructure : public testing::TestWithParam<StructureCase> {};

TEST_P(ShapeDiceStructure, StepsAndPointsFollowComplexity) {
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        // Spreads the seeds out (3, 7922, 15841 and so on); the counts must come out the same for
        // each of them.
        const Shape shape = rolled(seed * 7919u + 3u, GetParam().complexity);
        EXPECT_EQ(shape.stepCount, GetParam().steps);
        EXPECT_EQ(shape.pointCount, GetParam().points);
    }
}

// The point counts fit 2 + 7 * complexity with the product rounded: 0.2 gives 1.4, so 3 points,
// and 0.5 gives 3.5, so 6. Steps go from 8 to 16 between 0.33 and 0.34 and to 32 between 0.66 and
// 0.67. Values of -3 and 5 act as 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeDiceStructure,
                         testing::Values(StructureCase{0.0f, 8, 2}, StructureCase{-3.0f, 8, 2},
                                         StructureCase{0.2f, 8, 3}, StructureCase{0.33f, 8, 4},
                                         StructureCase{0.34f, 16, 4}, StructureCase{0.5f, 16, 6},
                                         StructureCase{0.66f, 16, 7}, StructureCase{0.67f, 32, 7},
                                         StructureCase{0.93f, 32, 9}, StructureCase{1.0f, 32, 9},
                                         StructureCase{5.0f, 32, 9}));

TEST(ShapeDice, EveryRollIsAValidLoopingShape) {
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        // Runs through 0, 0.05 and so on up to 1, then starts over, so the 300 seeds meet each
        // complexity at least 14 times.
        const float complexity = static_cast<float>(seed % 21) / 20.0f;
        const Shape shape = rolled(seed, complexity);
        const std::size_t last = shape.pointCount - 1;
        EXPECT_EQ(shape.kind, ShapeKind::Curve);
        EXPECT_EQ(shape.levels[0], 1.0f) << "every pattern starts open";
        for (std::size_t i = 0; i < shape.stepCount; ++i) {
            EXPECT_TRUE(shape.levels[i] == 0.0f || shape.levels[i] == 1.0f);
        }
        EXPECT_EQ(shape.points[0].x, 0.0f);
        EXPECT_EQ(shape.points[last].x, 1.0f);
        // Equal heights at both ends let the curve repeat without a jump.
        EXPECT_EQ(shape.points[last].y, shape.points[0].y);
        EXPECT_EQ(shape.points[last].bend, 0.0f);
        const float spacing = 1.0f / static_cast<float>(last);
        for (std::size_t i = 0; i < last; ++i) {
            const auto& p = shape.points[i];
            EXPECT_GT(shape.points[i + 1].x, p.x);
            // A point may stray a quarter of the spacing from its even place. With six points the
            // spacing is 0.2, so the second lies between 0.15 and 0.25, and neighbours stay at
            // least half a spacing apart.
            EXPECT_LE(std::fabs(p.x - static_cast<float>(i) * spacing), spacing * 0.25f + 1e-6f);
            EXPECT_TRUE(p.y >= 0.0f && p.y < 1.0f);
            EXPECT_TRUE(p.bend >= -0.75f && p.bend < 0.75f);
        }
        // The written text has to be accepted by the parser too, rounded digits included.
        Shape read;
        EXPECT_TRUE(read.parse(shape.toText())) << shape.toText();
    }
}

TEST(ShapeDice, KeepsTheKind) {
    Shape shape;
    shape.kind = ShapeKind::Steps;
    shape.randomize(3, 0.5f);
    EXPECT_EQ(shape.kind, ShapeKind::Steps);
}

TEST(ShapeDice, LowestComplexityIsAFlatLine) {
    for (std::uint32_t seed = 100; seed < 110; ++seed) {
        const Shape shape = rolled(seed, 0.0f);
        ASSERT_EQ(shape.pointCount, 2u);
        EXPECT_EQ(shape.points[1].y, shape.points[0].y);
        // The segment may have a bend, but with equal heights at both ends there is nothing for it
        // to shape.
        EXPECT_EQ(shape.valueAt(0.37f), shape.points[0].y);
    }
}

// Step 0 is always open; the others open with probability 0.35 + 0.35 * complexity.
double openShare(float complexity) {
    int open = 0;
    int total = 0;
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        const Shape shape = rolled(seed, complexity);
        // Step 0 is left out because it is open in each roll and would push the share up.
        for (std::size_t i = 1; i < shape.stepCount; ++i) {
            open += shape.levels[i] == 1.0f;
            ++total;
        }
    }
    return static_cast<double>(open) / total;
}

TEST(ShapeDice, OpenStepShareFollowsComplexity) {
    // At complexity 0 there are 2000 * 7 = 14000 steps, which puts the usual scatter near 0.004,
    // well inside the 0.02 allowed. At 0.5 the expected share is 0.35 + 0.35 * 0.5 = 0.525.
    EXPECT_NEAR(openShare(0.0f), 0.35, 0.02);
    EXPECT_NEAR(openShare(0.5f), 0.525, 0.02);
    EXPECT_NEAR(openShare(1.0f), 0.7, 0.02);
}

TEST(ShapeMutate, PinnedResults) {
    Shape shape;
    shape.perturb(99);
    EXPECT_EQ(shape.toText(), "curve;0,0.0041299,0.5 1,1,0;1 1 1 1 1 1 1 0 1 1 0 1 1 1 1 0");
    Shape steps;
    steps.kind = ShapeKind::Steps;
    steps.randomize(2024, 0.8f);
    // Works on the rolled shape, and its ends move separately: the first height becomes 0 and the
    // last 0.055174, though the roll made them equal.
    steps.perturb(4242);
    EXPECT_EQ(
        steps.toText(),
        "steps;0,0,-0.41197 0.16279,0.70977,-0.010597 0.30255,0.26014,-0.36301 0.41977,0.13646,0.47905 "
        "0.60435,0.30274,-0.37235 0.69391,0.37045,-0.37114 0.8763,0.75935,0.44689 1,0.055174,0;1 0 0 0 1 1 "
        "1 0 1 0 0 1 0 0 0 0 1 0 0 1 1 1 1 1 1 1 0 1 0 0 1 1");
}

TEST(ShapeMutate, KeepsFirstStepPositionsBendsAndCounts) {
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
        Shape shape = rolled(seed + 1000, 0.8f);
        // A roll leaves step 0 open. Closing it first shows that perturb() keeps the level it
        // finds and does not merely set it to 1.
        shape.setLevel(0, 0.0f);
        const Shape before = shape;
        shape.perturb(seed);
        EXPECT_EQ(shape.levels[0], 0.0f);
        ASSERT_EQ(shape.pointCount, before.pointCount);
        ASSERT_EQ(shape.stepCount, before.stepCount);
        EXPECT_EQ(shape.kind, before.kind);
        for (std::size_t i = 0; i < shape.pointCount; ++i) {
            EXPECT_EQ(shape.points[i].x, before.points[i].x);
            EXPECT_EQ(shape.points[i].bend, before.points[i].bend);
            EXPECT_LE(std::fabs(shape.points[i].y - before.points[i].y), 0.15f + 1e-6f);
        }
    }
}

TEST(ShapeMutate, PointsAtFullHeightOnlyGoDown) {
    Shape shape;
    // With each point at the top, a move upwards is clamped back to 1, so only moves downwards, by
    // at most 0.15, can be seen. Some but not all of the 11 points must end lower.
    ASSERT_TRUE(shape.parse("curve;0,1,0 0.1,1,0 0.2,1,0 0.3,1,0 0.4,1,0 0.5,1,0 0.6,1,0 0.7,1,0 0.8,1,0 "
                            "0.9,1,0 1,1,0;1"));
    shape.perturb(5);
    int lowered = 0;
    for (std::size_t i = 0; i < shape.pointCount; ++i) {
        const float y = shape.points[i].y;
        EXPECT_TRUE(y == 1.0f || (y < 1.0f && y >= 0.85f - 1e-6f)) << i << ": " << y;
        lowered += y < 1.0f;
    }
    EXPECT_GT(lowered, 0);
    EXPECT_LT(lowered, 11);
}

TEST(ShapeMutate, FlippedLevelsBecomeClosedOrOpen) {
    Shape shape;
    // Levels of 0.5 and 0.75 differ from both 0 and 1, so each flip is visible. 0.5 is the border
    // case and must open.
    ASSERT_TRUE(
        shape.parse("steps;0,0,0 1,1,0;0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 "
                    "0.5 0.5 0.5 0.75 0.75 0.75 0.75 0.75 0.75 0.75 0.75 0.75 0.75 0.75 0.75"));
    const Shape before = shape;
    shape.perturb(11);
    int flipped = 0;
    for (std::size_t i = 0; i < shape.stepCount; ++i) {
        if (shape.levels[i] != before.levels[i]) {
            ++flipped;
            // A level above one half closes; one half or below opens.
            EXPECT_EQ(shape.levels[i], before.levels[i] > 0.5f ? 0.0f : 1.0f) << i;
        }
    }
    EXPECT_GT(flipped, 0);
    EXPECT_EQ(shape.levels[0], 0.5f);
}

} // namespace
