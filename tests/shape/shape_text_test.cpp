/*
 * Checks a shape's text form in both directions: toText against exact strings and printf's output,
 * parse against a table of accepted and refused texts, then both chained so that what was written
 * reads back. A text has three parts split by semicolons: the kind, the points as x,y,bend and the
 * levels, with single spaces between the items of a list. Where leftovers or a partial read could
 * go unnoticed, the target shape is randomized before parse runs. The locale test changes state of
 * the whole process and puts it back before it asserts.
 */
#include "shape/shape.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

using zel::Shape;
using zel::ShapeKind;

constexpr const char* kDefaultText = "curve;0,0,0.5 1,1,0;1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";

// The separator goes in front of each piece except the first, so three pieces "0.5" with a space
// give "0.5 0.5 0.5" with nothing trailing. A count of zero gives an empty string.
std::string repeated(const std::string& piece, int count, const std::string& separator) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += (i > 0 ? separator : "") + piece;
    }
    return out;
}

// n points evenly spaced from 0 to 1.
std::string evenPoints(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::array<char, 32> x{};
        // The last point gets exactly 1.0 because the reader demands it, and with a count of 1
        // this branch also keeps the division by zero from being reached.
        const double position = i == count - 1 ? 1.0 : i / double(count - 1);
        // to_chars ignores the locale and writes no terminator, so the string below is built up to
        // the returned end. With 129 points the step is 1/128, or 0.0078125, which stays distinct
        // in five significant digits, so that row is refused for its count and not for merged
        // points.
        const auto end =
            std::to_chars(x.data(), x.data() + x.size(), position, std::chars_format::fixed, 6).ptr;
        out += (i > 0 ? " " : "") + std::string(x.data(), end) + ",0.5,0";
    }
    return out;
}

TEST(ShapeText, DefaultShapeWritesItsText) {
    Shape shape;
    EXPECT_EQ(shape.toText(), kDefaultText);
}

TEST(ShapeText, DefaultTextReadsBackIdentical) {
    Shape read;
    // Starting from other values forces parse to overwrite what the comparison looks at; a default
    // target would match even if parse had skipped a field.
    read.randomize(5, 0.9f);
    ASSERT_TRUE(read.parse(kDefaultText));
    EXPECT_EQ(read, Shape{});
}

TEST(ShapeText, StepsTextReadsKindLevelsAndFlatCurve) {
    Shape shape;
    // Both points have y 1, which makes the curve flat. A steps text still needs a valid point
    // list, as the StepsWithBadCurve row shows.
    ASSERT_TRUE(shape.parse("steps;0,1,0 1,1,0;1 0 0.5 0"));
    EXPECT_EQ(shape.kind, ShapeKind::Steps);
    ASSERT_EQ(shape.stepCount, 4u);
    EXPECT_EQ(shape.levels[0], 1.0f);
    EXPECT_EQ(shape.levels[1], 0.0f);
    EXPECT_EQ(shape.levels[2], 0.5f);
    EXPECT_EQ(shape.levels[3], 0.0f);
    EXPECT_EQ(shape.levels[4], 1.0f) << "levels past the count stay at full";
    ASSERT_EQ(shape.pointCount, 2u);
    EXPECT_EQ(shape.points[0].y, 1.0f);
    EXPECT_EQ(shape.points[1].y, 1.0f);
}

TEST(ShapeText, WriterUsesFiveSignificantDigits) {
    Shape shape;
    // 0.123456 rounds to 0.12346 and 0.999996 rounds up to 1. 0.00012345 stays in plain notation
    // because its exponent is -4, while 1e-5 and 1e-7 fall below that and come out with a
    // two-digit exponent.
    ASSERT_TRUE(shape.parse("steps;0,0.123456,-0.75 0.00012345,1e-7,0.999996 1,1,-1;0.333333 1e-5 0.5 0"));
    EXPECT_EQ(shape.toText(), "steps;0,0.12346,-0.75 0.00012345,1e-07,1 1,1,-1;0.33333 1e-05 0.5 0");
}

// The writer's numbers are those of printf's "%.5g" in the C locale, across the whole range of levels.
TEST(ShapeText, WriterMatchesPrintfFiveSignificantDigits) {
    // A fixed start value makes each run produce the same levels, so a mismatch can be reproduced.
    // The unsigned multiplication below wraps around, which is well defined.
    std::uint32_t bits = 12345u;
    for (int round = 0; round < 200; ++round) {
        Shape shape;
        shape.stepCount = zel::kMaxSteps;
        // Kind and points keep their defaults, so the expected text begins like kDefaultText and
        // just the levels vary.
        std::string expected = "curve;0,0,0.5 1,1,0;";
        for (std::size_t i = 0; i < zel::kMaxSteps; ++i) {
            // The modulus below is one more than the bit pattern of 1.0f, so the remainder runs
            // from the pattern of 0.0f to that of 1.0f inclusive. Patterns of non-negative floats
            // sort like their values, so no level exceeds 1.
            bits = bits * 1664525u + 1013904223u;
            // Uniform over the float bit patterns from 0 to 1, so tiny and denormal levels appear too.
            const float level = std::bit_cast<float>(bits % 0x3f800001u);
            shape.setLevel(i, level);
            std::array<char, 32> printed{};
            // snprintf follows the process locale, so this comparison holds only while the decimal
            // sign is a point.
            std::snprintf(printed.data(), printed.size(), "%.5g", static_cast<double>(level));
            expected += (i > 0 ? " " : "") + std::string(printed.data());
        }
        ASSERT_EQ(shape.toText(), expected);
    }
}

struct ReadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::string text;
    bool reads;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. The
// quotes make leading and trailing spaces visible.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
    return out << '"' << c.text << '"';
}

class ShapeReader : public testing::TestWithParam<ReadCase> {};

TEST_P(ShapeReader, ReadsOrFailsAsAWhole) {
    Shape shape;
    // Random contents make a partial write visible: a parse that fails in the levels after storing
    // the points would no longer equal the copy taken here.
    shape.randomize(77, 0.6f);
    const Shape before = shape;
    const bool reads = shape.parse(GetParam().text);
    EXPECT_EQ(reads, GetParam().reads);
    // Branches on what parse returned and not on what the row expects, so a text that is refused
    // by mistake is still checked for leaving the shape alone.
    if (!reads) {
        EXPECT_EQ(shape, before) << "a failed read leaves the shape untouched";
        EXPECT_EQ(shape.toText(), before.toText());
    }
}

// The shortest list that reads: two points, the first at x 0 and the last at x 1. It must stay
// above the table, whose rows join it into their texts while globals are initialized in order of
// declaration.
const std::string kPoints = "0,0,0 1,1,0";

// The rows pin the grammar. x starts at 0, ends at 1 and strictly increases; y and levels lie in 0
// to 1 and bends in -1 to 1, limits included. Each list may end in one space, but two in a row are
// refused. 64 levels and 128 points read, one more does not. 1e-60 is too small for a float and
// fails, while the denormal 1.4013e-45 reads. 0.500001 and 0.500002 would both be written as 0.5,
// so they are refused together.
const ReadCase kReadCases[] = {
    ReadCase{"Default", kDefaultText, true},
    ReadCase{"Steps", "steps;0,1,0 1,1,0;1 0 0.5 0", true},
    ReadCase{"Empty", "", false},
    ReadCase{"NoSeparator", "curve", false},
    ReadCase{"FirstSeparatorLast", "curve;", false},
    ReadCase{"NoSecondSeparator", "curve;" + kPoints, false},
    ReadCase{"EmptyPoints", "curve;;1", false},
    ReadCase{"KindCase", "Curve;" + kPoints + ";1", false},
    ReadCase{"KindLonger", "curves;" + kPoints + ";1", false},
    ReadCase{"KindBlank", " curve;" + kPoints + ";1", false},
    ReadCase{"OnePoint", "curve;0,0,0;1", false},
    ReadCase{"NoLevels", "curve;" + kPoints + ";", false},
    ReadCase{"FirstXNotZero", "curve;0.1,0,0 1,1,0;1", false},
    ReadCase{"LastXNotOne", "curve;0,0,0 0.9,1,0;1", false},
    ReadCase{"XNotIncreasing", "curve;0,0,0 0.5,1,0 0.5,0,0 1,1,0;1", false},
    ReadCase{"XDecreasing", "curve;0,0,0 0.6,1,0 0.5,0,0 1,1,0;1", false},
    ReadCase{"XAboveOne", "curve;0,0,0 1.5,1,0;1", false},
    ReadCase{"PlusSign", "curve;0,0,+0.5 1,1,0;1", false},
    ReadCase{"BendAboveOne", "curve;0,0,1.5 1,1,0;1", false},
    ReadCase{"BendBelowMinusOne", "curve;0,0,-1.01 1,1,0;1", false},
    ReadCase{"BendsAtLimits", "curve;0,0,-1 0.5,1,1 1,1,0;1", true},
    ReadCase{"YAboveOne", "curve;0,1.5,0 1,1,0;1", false},
    ReadCase{"YNegative", "curve;0,-0.1,0 1,1,0;1", false},
    ReadCase{"MinusZero", "curve;-0,-0,-0 1,1,0;-0", true},
    ReadCase{"TwoNumbers", "curve;0,0 1,1,0;1", false},
    ReadCase{"FourNumbers", "curve;0,0,0,0 1,1,0;1", false},
    ReadCase{"TrailingComma", "curve;0,0,0, 1,1,0;1", false},
    ReadCase{"EmptyNumber", "curve;0,,0 1,1,0;1", false},
    ReadCase{"TrailingSpaces", "curve;0,0,0.5 1,1,0 ;1 0 ", true},
    ReadCase{"TwoSpacesBetweenPoints", "curve;0,0,0  1,1,0;1", false},
    ReadCase{"LeadingSpace", "curve; 0,0,0 1,1,0;1", false},
    ReadCase{"OnlySpacePoints", "curve; ;1", false},
    ReadCase{"OnlySpaceLevels", "curve;" + kPoints + "; ", false},
    ReadCase{"TwoTrailingSpaces", "curve;" + kPoints + ";1  ", false},
    ReadCase{"TwoSpacesBetweenLevels", "curve;" + kPoints + ";1  0", false},
    ReadCase{"LevelAboveOne", "curve;" + kPoints + ";1 1.5", false},
    ReadCase{"LevelNegative", "curve;" + kPoints + ";-0.5", false},
    ReadCase{"ThirdSeparator", "curve;" + kPoints + ";1;1", false},
    ReadCase{"Hexadecimal", "curve;" + kPoints + ";0x1", false},
    ReadCase{"Infinity", "curve;" + kPoints + ";inf", false},
    ReadCase{"NotANumber", "curve;0,nan,0 1,1,0;1", false},
    ReadCase{"Overflow", "curve;" + kPoints + ";1e999", false},
    ReadCase{"Underflow", "curve;" + kPoints + ";1e-60", false},
    ReadCase{"Denormal", "curve;" + kPoints + ";1.4013e-45", true},
    ReadCase{"Exponent", "curve;0,5e-1,0 1,1E0,0;25e-2", true},
    ReadCase{"TrailingNewline", "curve;" + kPoints + ";1\n", false},
    ReadCase{"Letters", "curve;" + kPoints + ";1a", false},
    ReadCase{"StepsWithBadCurve", "steps;0,0,0;1 0", false},
    ReadCase{"CurveWithBadLevels", "curve;" + kPoints + ";1 2", false},
    ReadCase{"SixtyFourLevels", "steps;" + kPoints + ";" + repeated("0.5", 64, " "), true},
    ReadCase{"SixtyFiveLevels", "steps;" + kPoints + ";" + repeated("0.5", 65, " "), false},
    ReadCase{"MaxPoints", "curve;" + evenPoints(128) + ";1", true},
    ReadCase{"TooManyPoints", "curve;" + evenPoints(129) + ";1", false},
    // Points that would be written as the same number would not read back after saving.
    ReadCase{"XMergesWhenWritten", "curve;0,0,0 0.500001,0,0 0.500002,0,0 1,1,0;1", false},
    ReadCase{"InteriorXWrittenAsOne", "curve;0,0,0 0.999999,1,0 1,1,0;1", false},
    ReadCase{"XDistinctInFiveDigits", "curve;0,0,0 0.5,0,0 0.50001,0,0 1,1,0;1", true},
};

// The lambda names each test after its row instead of its index, as in
// Cases/ShapeReader.ReadsOrFailsAsAWhole/MinusZero.
INSTANTIATE_TEST_SUITE_P(Cases, ShapeReader, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ShapeText, ReadsPointsAndLevelsInOrder) {
    Shape shape;
    // These fractions are exact in binary, so the float comparisons below need no tolerance.
    ASSERT_TRUE(shape.parse("curve;0,0.25,-0.5 0.375,1,1 1,0.75,0.125;0.5 1 0"));
    EXPECT_EQ(shape.kind, ShapeKind::Curve);
    ASSERT_EQ(shape.pointCount, 3u);
    EXPECT_EQ(shape.points[1].x, 0.375f);
    EXPECT_EQ(shape.points[1].y, 1.0f);
    EXPECT_EQ(shape.points[1].bend, 1.0f);
    EXPECT_EQ(shape.points[2].y, 0.75f);
    EXPECT_EQ(shape.points[2].bend, 0.125f);
    EXPECT_EQ(shape.points[0].bend, -0.5f);
    ASSERT_EQ(shape.stepCount, 3u);
    EXPECT_EQ(shape.levels[0], 0.5f);
}

TEST(ShapeText, TrailingSeparatorIsNotWrittenBack) {
    Shape shape;
    ASSERT_TRUE(shape.parse("curve;0,0,0.5 1,1,0 ;1 0 "));
    EXPECT_EQ(shape.toText(), "curve;0,0,0.5 1,1,0;1 0");
}

TEST(ShapeText, WrittenTextsReadBackToTheSameText) {
    // The kind alternates with the seed and the second argument of randomize cycles through 0.0 to
    // 1.0 in steps of 0.1. As 2 and 11 share no factor, 22 seeds in a row cover each pairing.
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        Shape shape;
        shape.kind = seed % 2 ? ShapeKind::Curve : ShapeKind::Steps;
        shape.randomize(seed, static_cast<float>(seed % 11) / 10.0f);
        const std::string text = shape.toText();
        Shape read;
        ASSERT_TRUE(read.parse(text)) << text;
        // Texts are compared, not shapes, because writing rounds: 0.123456 comes back as 0.12346.
        // Once rounded, a value must be written the same way again.
        EXPECT_EQ(read.toText(), text);
        EXPECT_EQ(read.kind, shape.kind);
    }
}

TEST(ShapeText, EditedShapeWithCloseNeighboursReadsBack) {
    Shape shape;
    ASSERT_GE(shape.insertPoint(0.5f, 0.3f), 0);
    // The smallest permitted gap must survive rounding to five digits; if both neighbours were
    // written alike, parse would refuse the text. The points next to 0 and 1 test the same at the
    // ends.
    ASSERT_GE(shape.insertPoint(0.5f + zel::kMinGap, 0.6f), 0);
    ASSERT_GE(shape.insertPoint(zel::kMinGap, 0.6f), 0);
    ASSERT_GE(shape.insertPoint(1.0f - zel::kMinGap, 0.6f), 0);
    Shape read;
    ASSERT_TRUE(read.parse(shape.toText())) << shape.toText();
    EXPECT_EQ(read.pointCount, shape.pointCount);
}

// On success the new locale stays set for the whole process, and the caller has to restore it. A
// failed setlocale returns null and changes nothing, so trying several spellings is harmless.
bool useCommaLocale() {
    const std::array<const char*, 4> names = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            return true;
        }
    }
    return false;
}

// Numbers in shape texts must not follow the process locale (a comma decimal would break the format).
TEST(ShapeText, WriterAndReaderIgnoreTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!useCommaLocale()) {
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed (package locales-all)";
    }
    std::array<char, 16> printed{};
    // Probes whether the chosen locale really prints a comma; otherwise the test would pass
    // without showing anything.
    std::snprintf(printed.data(), printed.size(), "%g", 0.5);
    Shape shape;
    const bool reads = shape.parse("steps;0,0.25,0.5 1,1,-0.125;0.5 0.75");
    const std::string text = shape.toText();
    // Must come before the assertions: a failed ASSERT returns at once and would leave the comma
    // locale to later tests in this process, such as the printf comparison.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_STREQ(printed.data(), "0,5") << "the locale in use has no comma decimal";
    EXPECT_TRUE(reads);
    EXPECT_EQ(text, "steps;0,0.25,0.5 1,1,-0.125;0.5 0.75");
}

} // namespace
