/*
 * Checks how parameter values become text, are read back, clamped, normalised and stored, and how
 * edits pass through the ring. Tables of cases point at descriptors built once at namespace scope,
 * and one test body per table calls the descriptor and compares. The store tests build a fresh
 * ParamValues over a descriptor table each time. The ring is tested first on one thread, then
 * between a producer and a consumer. The last test changes the process locale and must put it
 * back.
 */
#include "plugin/params.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using zel::ParamDescriptor;
using zel::ParamKind;

// A label's position is its value, so "4 B" is 0, "1/4" is 4 and "1/32" is 7. Reordering the
// labels changes the expected numbers in the tables below.
constexpr std::array<std::string_view, 8> kRate{"4 B", "2 B", "1 B", "1/2", "1/4", "1/8", "1/16", "1/32"};
constexpr std::array<std::string_view, 2> kSwitch{"Now", "Next Bar"};

// Fields not named here keep the defaults of ParamDescriptor. The lambdas below start from this
// and add labels or flags, which works because they change a local copy before it becomes const.
ParamDescriptor make(ParamKind kind, double min, double max, double def = 0.0) {
    return ParamDescriptor{
        .id = 0, .key = "k", .name = "N", .kind = kind, .min = min, .max = max, .defaultValue = def};
}

const ParamDescriptor kPlain = make(ParamKind::Plain, -10, 10);
const ParamDescriptor kDb = make(ParamKind::Decibels, -60, 12);
// With this flag the lowest value reads as "-inf dB". -75 is clamped to -60 and reads the same,
// but -59.96 is above the minimum and prints as "-60.0 dB".
const ParamDescriptor kDbInf = [] {
    ParamDescriptor d = make(ParamKind::Decibels, -60, 0);
    d.minusInfinityAtMin = true;
    return d;
}();
const ParamDescriptor kPercent = make(ParamKind::Percent, 0, 100);
const ParamDescriptor kHz = make(ParamKind::Hertz, 0.05, 20000);
const ParamDescriptor kMs = make(ParamKind::Milliseconds, 0, 5000);
const ParamDescriptor kPan = make(ParamKind::Pan, -100, 100);
const ParamDescriptor kToggle = make(ParamKind::Toggle, 0, 1);
const ParamDescriptor kRateChoice = [] {
    ParamDescriptor d = make(ParamKind::Choice, 0, 7, 4);
    // The descriptor holds a bare pointer and a count, so the label array has to outlive it; the
    // arrays here are constants at namespace scope.
    d.labels = kRate.data();
    d.labelCount = kRate.size();
    return d;
}();
const ParamDescriptor kSwitchChoice = [] {
    ParamDescriptor d = make(ParamKind::Choice, 0, 1, 1);
    d.labels = kSwitch.data();
    d.labelCount = kSwitch.size();
    return d;
}();
// More values than labels: the rest are shown as numbers.
const ParamDescriptor kShortChoice = [] {
    ParamDescriptor d = make(ParamKind::Choice, 0, 9);
    d.labels = kSwitch.data();
    d.labelCount = kSwitch.size();
    return d;
}();
// A kind outside the named ones must still give text: 0.25 is expected as "0.25", the same two
// decimals as a plain value.
const ParamDescriptor kOddKind = make(static_cast<ParamKind>(42), 0, 1);
// A logarithmic range needs a minimum above zero, since the position is worked out from the ratio
// of the value to the minimum.
const ParamDescriptor kSpeed = [] {
    ParamDescriptor d = make(ParamKind::Hertz, 0.05, 20, 1);
    d.logarithmic = true;
    return d;
}();

struct FormatCase {
    const ParamDescriptor* descriptor;
    double value;
    const char* expected;
};

class FormatValue : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatValue, GivesText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(c.descriptor->formatValue(c.value), c.expected) << "value " << c.value;
}

// Values are clamped before printing, so 1234 on the plain range reads "10.00". Exact binary ties
// go to the even digit: 3.25 gives "+3.2" and 12.5 gives "12 %", while 0.05 is stored slightly
// above its decimal value and gives 0.1. Units are picked after rounding: 999.6 Hz rounds to 1000
// and so reads "1.00 kHz". Pan shows "C" only closer to zero than 0.5, so -0.5 already takes a
// side and then rounds to "L0".
INSTANTIATE_TEST_SUITE_P(Kinds, FormatValue,
                         testing::Values(
                             // Decibels: the zero band, the sign, printf's rounding of the binary value.
                             FormatCase{&kDb, -24.0, "-24.0 dB"}, FormatCase{&kDb, -0.04, "0.0 dB"},
                             FormatCase{&kDb, 0.04, "0.0 dB"}, FormatCase{&kDb, -0.05, "-0.1 dB"},
                             FormatCase{&kDb, 6.0, "+6.0 dB"}, FormatCase{&kDb, 3.25, "+3.2 dB"},
                             FormatCase{&kDb, 99.0, "+12.0 dB"}, FormatCase{&kDb, -60.0, "-60.0 dB"},
                             FormatCase{&kDbInf, -60.0, "-inf dB"}, FormatCase{&kDbInf, -75.0, "-inf dB"},
                             FormatCase{&kDbInf, -59.96, "-60.0 dB"},
                             // Percent.
                             FormatCase{&kPercent, 50.0, "50 %"}, FormatCase{&kPercent, 12.5, "12 %"},
                             FormatCase{&kPercent, 99.6, "100 %"}, FormatCase{&kPercent, -3.0, "0 %"},
                             // Hertz: the unit follows the rounded value.
                             FormatCase{&kHz, 999.6, "1.00 kHz"}, FormatCase{&kHz, 999.4, "999 Hz"},
                             FormatCase{&kHz, 2500.0, "2.50 kHz"}, FormatCase{&kHz, 12345.0, "12.35 kHz"},
                             // Slow rates keep two, then one decimal; each boundary is the value whose
                             // rounding would gain a digit before the point.
                             FormatCase{&kSpeed, 0.05, "0.05 Hz"}, FormatCase{&kSpeed, 0.25, "0.25 Hz"},
                             FormatCase{&kSpeed, 0.994, "0.99 Hz"}, FormatCase{&kSpeed, 0.995, "1.0 Hz"},
                             FormatCase{&kSpeed, 1.0, "1.0 Hz"}, FormatCase{&kSpeed, 2.5, "2.5 Hz"},
                             FormatCase{&kSpeed, 9.94, "9.9 Hz"}, FormatCase{&kSpeed, 9.95, "10 Hz"},
                             FormatCase{&kSpeed, 20.0, "20 Hz"}, FormatCase{&kHz, 999.0, "999 Hz"},
                             // Milliseconds.
                             FormatCase{&kMs, 999.4, "999 ms"}, FormatCase{&kMs, 999.5, "1.00 s"},
                             FormatCase{&kMs, 1500.0, "1.50 s"}, FormatCase{&kMs, 0.0, "0 ms"},
                             // Pan.
                             FormatCase{&kPan, -0.4, "C"}, FormatCase{&kPan, 0.49, "C"},
                             FormatCase{&kPan, -30.0, "L30"}, FormatCase{&kPan, 30.4, "R30"},
                             FormatCase{&kPan, 250.0, "R100"}, FormatCase{&kPan, -0.5, "L0"},
                             // Toggle rounds first: 0.5 becomes 1.
                             FormatCase{&kToggle, 0.4, "Off"}, FormatCase{&kToggle, 0.5, "On"},
                             FormatCase{&kToggle, 1.0, "On"},
                             // Choice.
                             FormatCase{&kRateChoice, 4.0, "1/4"}, FormatCase{&kRateChoice, 3.5, "1/4"},
                             FormatCase{&kRateChoice, 99.0, "1/32"}, FormatCase{&kRateChoice, -1.0, "4 B"},
                             FormatCase{&kSwitchChoice, 1.0, "Next Bar"}, FormatCase{&kShortChoice, 5.0, "5"},
                             // Plain and unknown kinds.
                             FormatCase{&kPlain, 0.125, "0.12"}, FormatCase{&kPlain, 0.5, "0.50"},
                             FormatCase{&kPlain, -0.001, "-0.00"}, FormatCase{&kPlain, 1234.0, "10.00"},
                             FormatCase{&kOddKind, 0.25, "0.25"}));

// An empty expected value means the text must be refused. A readable number outside the range is
// not refused but clamped, so "-5" on the percent range gives 0.
struct ParseCase {
    const ParamDescriptor* descriptor;
    const char* text;
    std::optional<double> expected;
};

class ParseValue : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseValue, ReadsText) {
    const ParseCase& c = GetParam();
    const std::optional<double> got = c.descriptor->parseValue(c.text);
    // This has to be a fatal check: the comparison below dereferences both optionals, and an
    // expected value that is empty must not be read.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << "text '" << c.text << "'";
    if (got) {
        EXPECT_DOUBLE_EQ(*got, *c.expected) << "text '" << c.text << "'";
    }
}

// Blanks are dropped before reading, so "5 0" is 50. A number ends at the first character that
// cannot belong to it: "1/64" matches no label and reads as 1, and "0xg" reads as 0. Units scale
// before clamping: "2.5 kHz" is 2500, which the 20 Hz range limits to 20. A pan letter applies its
// side to the signed number, so "l-20" is minus -20, that is 20. Huge exponents must end at a
// range limit and not wrap round.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ParseValue,
    testing::Values(
        // Choice: labels without case or blanks, then numbers.
        ParseCase{&kRateChoice, "1/4", 4.0}, ParseCase{&kRateChoice, " 1 / 16 ", 6.0},
        ParseCase{&kRateChoice, "4b", 0.0}, ParseCase{&kSwitchChoice, "Next Bar", 1.0},
        ParseCase{&kSwitchChoice, "NEXTBAR", 1.0}, ParseCase{&kRateChoice, "3", 3.0},
        ParseCase{&kRateChoice, "3.6", 4.0}, ParseCase{&kRateChoice, "9", 7.0},
        ParseCase{&kRateChoice, "1/64", 1.0}, ParseCase{&kRateChoice, "fast", std::nullopt},
        // Hertz and milliseconds: the unit letter scales.
        ParseCase{&kHz, "2.5 kHz", 2500.0}, ParseCase{&kHz, "2.5K", 2500.0}, ParseCase{&kHz, "440hz", 440.0},
        ParseCase{&kHz, "0.01", 0.05}, ParseCase{&kSpeed, "2.5 kHz", 20.0}, ParseCase{&kMs, "1.5s", 1500.0},
        ParseCase{&kMs, "250 ms", 250.0}, ParseCase{&kMs, "2 S", 2000.0},
        // Numbers: sign, exponent, hexadecimal, leftovers.
        ParseCase{&kPercent, "50%", 50.0}, ParseCase{&kPercent, "+50", 50.0}, ParseCase{&kPercent, "-5", 0.0},
        ParseCase{&kPercent, "1e1", 10.0}, ParseCase{&kPercent, "1E+1x", 10.0},
        ParseCase{&kPercent, ".5", 0.5}, ParseCase{&kPercent, "0x10", 16.0},
        ParseCase{&kPercent, "0x1p4", 16.0}, ParseCase{&kPercent, "0xg", 0.0},
        ParseCase{&kPercent, "5 0", 50.0}, ParseCase{&kPercent, "1e999", 100.0},
        ParseCase{&kPercent, "1e-999", 0.0}, ParseCase{&kPercent, "07e9223372036854775807", 100.0},
        ParseCase{&kPercent, "7e-9223372036854775808", 0.0}, ParseCase{&kPercent, "inf", 100.0},
        ParseCase{&kPercent, "-Infinity", 0.0}, ParseCase{&kPercent, "abc", std::nullopt},
        ParseCase{&kPercent, "", std::nullopt}, ParseCase{&kPercent, " \t ", std::nullopt},
        ParseCase{&kPercent, "+-5", std::nullopt}, ParseCase{&kPercent, "-", std::nullopt},
        ParseCase{&kPercent, ".", std::nullopt},
        // A text that is not a number never reaches the store.
        ParseCase{&kPercent, "nan", std::nullopt}, ParseCase{&kPlain, "-NaN", std::nullopt},
        // Decibels.
        ParseCase{&kDb, "-6db", -6.0}, ParseCase{&kDb, "-6.5 dB", -6.5}, ParseCase{&kDb, "-inf", -60.0},
        ParseCase{&kDb, "-INF dB", -60.0}, ParseCase{&kDb, "-infinity", -60.0}, ParseCase{&kDb, "inf", 12.0},
        ParseCase{&kDb, "+3", 3.0},
        // Pan.
        ParseCase{&kPan, "c", 0.0}, ParseCase{&kPan, " C ", 0.0}, ParseCase{&kPan, "L20", -20.0},
        ParseCase{&kPan, "r 30", 30.0}, ParseCase{&kPan, "l-20", 20.0}, ParseCase{&kPan, "L500", -100.0},
        ParseCase{&kPan, "-40", -40.0}, ParseCase{&kPan, "l", std::nullopt},
        ParseCase{&kPan, "c20", std::nullopt},
        // Toggle: words or 0 and 1 only.
        ParseCase{&kToggle, " On ", 1.0}, ParseCase{&kToggle, "OFF", 0.0}, ParseCase{&kToggle, "1", 1.0},
        ParseCase{&kToggle, "0", 0.0}, ParseCase{&kToggle, "yes", std::nullopt},
        ParseCase{&kToggle, "on1", std::nullopt}, ParseCase{&kToggle, "0.7", std::nullopt}));

// Every Speed text a user reads can be typed back: it reads as the value it names, which shows the same text.
TEST(SpeedText, ReadsBackAsTheValueItShows) {
    // Steps of 3 percent spread about 200 samples evenly over the logarithmic range, so the bands
    // with two, one and no decimals are all visited.
    for (double hz = kSpeed.min; hz <= kSpeed.max; hz *= 1.03) {
        const std::string shown = kSpeed.formatValue(hz);
        const std::optional<double> typed = kSpeed.parseValue(shown);
        ASSERT_TRUE(typed.has_value()) << shown;
        EXPECT_EQ(kSpeed.formatValue(*typed), shown) << "at " << hz << " Hz";
        // Half of the last digit shown is the most that rounding can move a value: 0.005 with two
        // decimals, 0.05 with one and 0.5 with none. The limits 0.995 and 9.95 are where the text
        // drops a decimal. The factor 1.001 leaves room for floating-point error when a sample
        // lies near a tie.
        const double halfLastDigit = hz < 0.995 ? 0.005 : hz < 9.95 ? 0.05 : 0.5;
        EXPECT_NEAR(*typed, hz, halfLastDigit * 1.001) << shown;
    }
}

struct ClampCase {
    const ParamDescriptor* descriptor;
    double value;
    double expected;
};

class ClampValue : public testing::TestWithParam<ClampCase> {};

TEST_P(ClampValue, LimitsAndRounds) {
    const ClampCase& c = GetParam();
    // Exact comparison is right here, because the result is a range limit, a whole number or the
    // input itself, as with 33.3.
    EXPECT_EQ(c.descriptor->clampValue(c.value), c.expected) << "value " << c.value;
}

// A range below zero shows which way halves go: -2.5 becomes -3 and -1.5 becomes -2, away from
// zero. Adding 0.5 and rounding down would give -2 and -1.
const ParamDescriptor kSignedChoice = make(ParamKind::Choice, -3, 3);

INSTANTIATE_TEST_SUITE_P(
    Kinds, ClampValue,
    testing::Values(ClampCase{&kRateChoice, 3.5, 4.0}, ClampCase{&kRateChoice, -0.4, 0.0},
                    ClampCase{&kRateChoice, 2.5, 3.0}, ClampCase{&kRateChoice, 2.49, 2.0},
                    ClampCase{&kRateChoice, 7.6, 7.0}, ClampCase{&kSignedChoice, -2.5, -3.0},
                    ClampCase{&kSignedChoice, -1.5, -2.0}, ClampCase{&kToggle, 0.5, 1.0},
                    ClampCase{&kToggle, 0.49, 0.0}, ClampCase{&kPercent, 33.3, 33.3},
                    ClampCase{&kPercent, 150.0, 100.0}, ClampCase{&kPercent, -1e300, 0.0},
                    ClampCase{&kPercent, std::numeric_limits<double>::infinity(), 100.0}));

// Clamping does not filter out NaN, so callers must test for it. The store does: setParamValue
// refuses NaN and keeps the old value.
TEST(ClampValue, NotANumberPassesUnchanged) {
    EXPECT_TRUE(std::isnan(kPercent.clampValue(std::nan(""))));
}

// On the pan range, -50 is 50 steps up from -100 out of 200, so 0.25; back again, 0.75 gives -100
// + 150 = 50. Inputs outside either range are limited first, so 150 percent is 1.0 and a position
// of 3.0 is 100.
TEST(Normalise, LinearRange) {
    EXPECT_DOUBLE_EQ(kPercent.toNormalised(25), 0.25);
    EXPECT_DOUBLE_EQ(kPercent.toNormalised(150), 1.0);
    EXPECT_DOUBLE_EQ(kPan.toNormalised(-50), 0.25);
    EXPECT_DOUBLE_EQ(kPan.fromNormalised(0.75), 50.0);
    EXPECT_DOUBLE_EQ(kPan.fromNormalised(3.0), 100.0);
    EXPECT_DOUBLE_EQ(kPan.fromNormalised(-1.0), -100.0);
}

TEST(Normalise, LogarithmicRange) {
    // ln(1 / 0.05) / ln(20 / 0.05) = ln 20 / ln 400 = 1/2.
    EXPECT_DOUBLE_EQ(kSpeed.toNormalised(1.0), 0.5);
    EXPECT_NEAR(kSpeed.fromNormalised(0.5), 1.0, 1e-12);
    // A quarter of the way up is the minimum times the fourth root of 400, about 0.224 Hz, where a
    // linear range would give about 5.04.
    EXPECT_NEAR(kSpeed.fromNormalised(0.25), 0.05 * std::pow(400.0, 0.25), 1e-12);
    // Zero lies below the 0.05 minimum and has no logarithm, so it must be raised to the minimum
    // first, which is position 0.
    EXPECT_DOUBLE_EQ(kSpeed.toNormalised(0.0), 0.0);
    EXPECT_DOUBLE_EQ(kSpeed.fromNormalised(1.0), 20.0);
}

// The position is first spread over the range and then rounded: 0.49 * 7 = 3.43 gives 3.
TEST(Normalise, SteppedKindsRound) {
    EXPECT_EQ(kRateChoice.fromNormalised(0.5), 4.0); // 3.5, half away from zero
    EXPECT_EQ(kRateChoice.fromNormalised(0.49), 3.0);
    EXPECT_EQ(kToggle.fromNormalised(0.5), 1.0);
}

// Here each id equals its row number. The test with ids 20, 0 and 1 covers tables where that does
// not hold.
const std::array<ParamDescriptor, 3> kTable{
    ParamDescriptor{
        .id = 0, .key = "a", .kind = ParamKind::Percent, .min = 0, .max = 100, .defaultValue = 100},
    ParamDescriptor{.id = 1, .key = "b", .kind = ParamKind::Choice, .min = 0, .max = 7, .defaultValue = 4},
    ParamDescriptor{
        .id = 2, .key = "c", .kind = ParamKind::Decibels, .min = -60, .max = 0, .defaultValue = -24},
};

TEST(ParamValues, StartsAtDefaults) {
    const zel::ParamValues values(kTable);
    EXPECT_EQ(values.paramValue(0), 100.0);
    EXPECT_EQ(values.paramValue(1), 4.0);
    EXPECT_EQ(values.paramValue(2), -24.0);
}

// A true result means the id was known and the value was a number, not that it was stored
// unchanged: 150 is accepted and kept as 100.
TEST(ParamValues, StoresClampedAndRounded) {
    zel::ParamValues values(kTable);
    EXPECT_TRUE(values.setParamValue(0, 150.0));
    EXPECT_EQ(values.paramValue(0), 100.0);
    EXPECT_TRUE(values.setParamValue(1, 3.5));
    EXPECT_EQ(values.paramValue(1), 4.0);
    EXPECT_TRUE(values.setParamValue(1, -0.4));
    EXPECT_EQ(values.paramValue(1), 0.0);
}

// Reading an unknown id gives the same 0.0 as a stored zero, so find is the way to tell them
// apart. Id 3 is one past the last row, and 0xFFFFFFFF is the largest 32-bit id.
TEST(ParamValues, UnknownIdsReadZeroAndRefuseWrites) {
    zel::ParamValues values(kTable);
    EXPECT_EQ(values.paramValue(3), 0.0);
    EXPECT_FALSE(values.setParamValue(3, 1.0));
    EXPECT_FALSE(values.setParamValue(0xFFFFFFFF, 1.0));
    EXPECT_EQ(values.find(3), nullptr);
}

TEST(ParamValues, NotANumberKeepsTheOldValue) {
    zel::ParamValues values(kTable);
    ASSERT_TRUE(values.setParamValue(0, 42.0));
    EXPECT_FALSE(values.setParamValue(0, std::nan("")));
    EXPECT_EQ(values.paramValue(0), 42.0);
}

TEST(ParamValues, FindsIdsThatAreNotRowIndices) {
    const std::array<ParamDescriptor, 3> table{
        ParamDescriptor{.id = 20, .key = "x", .min = 0, .max = 1, .defaultValue = 0.2},
        ParamDescriptor{.id = 0, .key = "y", .min = 0, .max = 1, .defaultValue = 0.3},
        ParamDescriptor{.id = 1, .key = "z", .min = 0, .max = 1, .defaultValue = 0.4},
    };
    zel::ParamValues values(table);
    EXPECT_EQ(values.paramValue(20), 0.2);
    EXPECT_EQ(values.paramValue(0), 0.3); // row 0 holds id 20, so id 0 is searched for
    EXPECT_EQ(values.paramValue(1), 0.4);
    EXPECT_TRUE(values.setParamValue(0, 0.9));
    EXPECT_EQ(values.paramValue(0), 0.9);
    // The write to id 0 must land in row 1. Using the id as a row number would have overwritten id
    // 20 instead.
    EXPECT_EQ(values.paramValue(20), 0.2);
    EXPECT_EQ(values.indexOf(1), 2);
}

// One slot is given up, so the ring refuses the push that would fill it completely. The popped ids
// start at 0 without gaps, which shows that a full ring turns away new edits and never overwrites
// waiting ones.
TEST(EditRing, HoldsOneLessThanItsSize) {
    zel::EditRing ring;
    size_t accepted = 0;
    for (uint32_t i = 0; i < 600; ++i)
        accepted += ring.push({zel::OutgoingEdit::Value, i, static_cast<double>(i)}) ? 1 : 0;
    EXPECT_EQ(accepted, zel::kEditRingSize - 1);
    zel::OutgoingEdit edit;
    for (uint32_t i = 0; i < accepted; ++i) {
        ASSERT_TRUE(ring.pop(edit));
        EXPECT_EQ(edit.id, i);
    }
    EXPECT_FALSE(ring.pop(edit));
    EXPECT_TRUE(ring.empty());
}

TEST(EditRing, WrapsAround) {
    zel::EditRing ring;
    zel::OutgoingEdit edit;
    // Each edit is popped right after its push, so the ring never fills, while its positions go
    // past the end of the storage several times.
    for (uint32_t i = 0; i < 3 * zel::kEditRingSize; ++i) {
        ASSERT_TRUE(ring.push({zel::OutgoingEdit::Value, i, 0.0}));
        ASSERT_TRUE(ring.pop(edit));
        ASSERT_EQ(edit.id, i);
    }
}

// One producer and one consumer on two threads: every edit arrives whole and in order.
TEST(EditRing, HandsEditsAcrossThreads) {
    // Declared before the thread that captures it by reference, and the join below keeps it alive
    // until the producer has finished.
    zel::EditRing ring;
    constexpr uint32_t kCount = 200000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount; ++i)
            while (!ring.push({zel::OutgoingEdit::Value, i, static_cast<double>(i) * 0.5}))
                std::this_thread::yield();
    });
    uint32_t expected = 0;
    // Collected in a flag because a fatal assertion inside the loop would return while the thread
    // is still joinable, and destroying such a thread ends the process.
    bool whole = true;
    zel::OutgoingEdit edit;
    while (expected < kCount) {
        // An empty ring is normal here, as the producer may be behind. Only a successful pop moves
        // the expected id on, so a lost, repeated or swapped edit shows up as a mismatch.
        if (!ring.pop(edit)) {
            std::this_thread::yield();
            continue;
        }
        // The value is derived from the id, so an id paired with another edit's value is noticed.
        // Halves of whole numbers this small are exact in a double, which allows the plain
        // comparison.
        whole = whole && edit.id == expected && edit.value == static_cast<double>(expected) * 0.5;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(whole);
}

// Number texts must not follow the process locale.
TEST(Locale, CommaDecimalLocaleChangesNothing) {
    // Copied into a string because the pointer returned by setlocale may be overwritten by the
    // next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // These checks are non-fatal so that the line restoring the locale is reached even when one
    // fails; otherwise later tests in the process would run under the German locale.
    EXPECT_EQ(kPlain.formatValue(0.5), "0.50");
    EXPECT_EQ(kDb.formatValue(-6.5), "-6.5 dB");
    EXPECT_EQ(kHz.formatValue(2500.0), "2.50 kHz");
    EXPECT_EQ(kPlain.parseValue("0.5"), 0.5);
    EXPECT_EQ(kPlain.parseValue("0,5"), 0.0); // the comma ends the number
    EXPECT_EQ(kMs.parseValue("1.5 s"), 1500.0);
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
