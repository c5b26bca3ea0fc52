/*
 * Pins down the saved state format from the single number up to the whole text. Numbers are
 * checked in both directions first, then the reader line by line, then the writer, and last the
 * escaping that lets a text with line feeds fit on one line. Reader tests start from a table at
 * its defaults, so a value that differs must come from the text. The random tests use fixed seeds
 * and therefore repeat the same inputs on each run with the same library.
 */
#include "plugin/state_text.h"
#include "state_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace zel {
namespace {

using test::kStateParams;

// Seventeen significant digits are enough to restore any double, at the price of digits such as
// those of 0.1. The exponent form starts below 1e-4 and from 1e17 on: 1e-5 gets an exponent, and
// so does 123456789012345678, whose decimal exponent is 17. A float widened to double shows its
// own rounding error, as 0.2f does.
TEST(StateNumber, WritesSeventeenSignificantDigitsLikePrintf) {
    const std::pair<double, const char*> cases[] = {
        {100.0, "100"},
        {0.5, "0.5"},
        {1120.0, "1120"},
        {static_cast<double>(0.2f), "0.20000000298023224"},
        {0.1, "0.10000000000000001"},
        {-24.0, "-24"},
        {-0.0, "-0"},
        {1e-5, "1.0000000000000001e-05"},
        {1e21, "1e+21"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatStateNumber(value), text) << text;
}

TEST(StateNumber, MatchesPrintfAndReadsBackOverRandomDoubles) {
    std::mt19937_64 random(7);
    char expected[64];
    for (int i = 0; i < 20000; ++i) {
        // Random bits rather than a random range reach the whole span of exponents, tiny subnormal
        // numbers and both signs.
        uint64_t bits = random();
        double x = 0.0;
        std::memcpy(&x, &bits, sizeof x);
        // Infinities and not-a-numbers are skipped because the round trip is claimed for finite
        // values; about one bit pattern in 2048 falls here.
        if (!std::isfinite(x))
            continue;
        std::snprintf(expected, sizeof expected, "%.17g", x); // the tests run in the "C" locale
        const std::string written = formatStateNumber(x);
        ASSERT_EQ(written, expected);
        const std::optional<double> back = readStateNumber(written);
        ASSERT_TRUE(back);
        // Compares bytes because == would take -0.0 and 0.0 for equal and miss a lost sign.
        ASSERT_EQ(std::memcmp(&*back, &x, sizeof x), 0) << written;
    }
}

// The reader takes the longest valid number at the start and ignores the rest: 1e gives 1, and
// 0x10 gives 0 because it stops at the x. A leading plus or blank, or a not-a-number, yields no
// value. Too large becomes an infinity of the same sign, too small becomes zero. The size of the
// exponent alone does not decide this: 0.000001e309 is 1e303 and fits, while a 1 with 400 zeros
// overflows without any exponent, and 123e-330 is 1.23e-328, below the smallest double.
TEST(StateNumber, ReadsOnlyTheGeneralSyntax) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"50", 50.0},
        {"50abc", 50.0},
        {"-6.5", -6.5},
        {"1e3", 1000.0},
        {"2.5E-1", 0.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e", 1.0},
        {"0x10", 0.0},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"-nan", std::nullopt},
        {"inf", kInf},
        {"INF", kInf},
        {"-Infinity", -kInf},
        {"iNfInItY", kInf},
        {"1e999", kInf},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e99999999999999999999", kInf},
        {"1" + std::string(400, '0'), kInf},
        {"0.000001e309", 1e303},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"123e-330", 0.0},
        {"0.001e-330", 0.0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(readStateNumber(text), expected) << '"' << text << '"';
}

// Each row: the lines after the header, then what the five test parameters hold afterwards (defaults are
// 0, 100, 1, 0, 1000), the unmatched numbers and the texts.
struct ReaderCase {
    // Shown as the trace of a failing row, so it should state the rule being tested.
    const char* name;
    std::string body;
    // The index is the parameter id: gain, mix, mode, bypass, freq.
    std::array<double, 5> params;
    // Expected in the order of the lines, with repeated keys kept as separate entries.
    std::vector<std::pair<std::string, double>> numbers;
    std::vector<std::pair<std::string, std::string>> texts;
};

// A line is split at its first equals sign, so text.a=x=y has the value x=y. A key that begins
// with text. goes to the texts, one found in the table sets that parameter, and another key
// becomes a number entry if its value can be read. A lone = is therefore dropped, since nothing
// follows it, while =5 is kept as 5 under an empty key.
std::vector<ReaderCase> readerCases() {
    // Values are brought into range for known parameters only: mode=1e400 reads as infinity and
    // ends at 2, whereas ui.zoom=inf stays infinite because the reader has no range for it.
    // Choices are rounded too, so mode=1.5 becomes 2.
    return {
        {"one line changes one parameter", "mix=50\n", {0, 50, 1, 0, 1000}, {}, {}},
        {"not a number is skipped", "mix=abc\n", {0, 100, 1, 0, 1000}, {}, {}},
        {"trailing characters are ignored", "mix=50abc\n", {0, 50, 1, 0, 1000}, {}, {}},
        {"clamped to the range", "mix=150\ngain=-100\n", {-60, 100, 1, 0, 1000}, {}, {}},
        {"choices round, halves away from zero", "mode=1.5\n", {0, 100, 2, 0, 1000}, {}, {}},
        {"choice below its range", "mode=-0.4\n", {0, 100, 0, 0, 1000}, {}, {}},
        {"carriage return dropped", "mix=25\r\nmode=0\r\n", {0, 25, 0, 0, 1000}, {}, {}},
        {"no line feed at the end", "mix=25", {0, 25, 1, 0, 1000}, {}, {}},
        {"empty lines and lines without =", "\n\r\nmix\n=\nmix=30\n", {0, 30, 1, 0, 1000}, {}, {}},
        {"later line wins", "mix=10\nmix=20\n", {0, 20, 1, 0, 1000}, {}, {}},
        {"plus sign and blanks are refused", "mix=+10\nmix= 20\n", {0, 100, 1, 0, 1000}, {}, {}},
        {"not-a-number keeps the old value", "mix=nan\nmix=NaN\n", {0, 100, 1, 0, 1000}, {}, {}},
        {"infinities and literals beyond a double clamp to the range",
         "gain=inf\nmix=-INFINITY\nmode=1e400\nbypass=-1e400\nfreq=-Inf\n",
         {12, 0, 2, 0, 20},
         {},
         {}},
        {"literals below a double read as zero", "gain=-1e-400\nmix=1e-999\n", {0, 0, 1, 0, 1000}, {}, {}},
        {"unknown keys keep infinities for their owner to clamp",
         "ui.zoom=inf\nui.width=-1e999\n",
         {0, 100, 1, 0, 1000},
         {{"ui.zoom", std::numeric_limits<double>::infinity()},
          {"ui.width", -std::numeric_limits<double>::infinity()}},
         {}},
        {"keys compare exactly",
         "Mix=5\nmix =5\n mix=5\n",
         {0, 100, 1, 0, 1000},
         {{"Mix", 5}, {"mix ", 5}, {" mix", 5}},
         {}},
        {"unknown numbers are listed in order",
         "ui.zoom=2\nzel.ab=1\nui.zoom=3\n",
         {0, 100, 1, 0, 1000},
         {{"ui.zoom", 2}, {"zel.ab", 1}, {"ui.zoom", 3}},
         {}},
        {"empty key", "=5\n", {0, 100, 1, 0, 1000}, {{"", 5}}, {}},
        {"texts keep further = and may be empty",
         "text.a=x=y\ntext.=v\ntext.b=\n",
         {0, 100, 1, 0, 1000},
         {},
         {{"a", "x=y"}, {"", "v"}, {"b", ""}}},
        {"text value keeps blanks, loses only a final carriage return",
         "text.a= p q \r\n",
         {0, 100, 1, 0, 1000},
         {},
         {{"a", " p q "}}},
        {"text prefix needs all five characters",
         "text=1\ntext5=2\n",
         {0, 100, 1, 0, 1000},
         {{"text", 1}, {"text5", 2}},
         {}},
        {"a parameter key behind text. is a text", "text.mix=5\n", {0, 100, 1, 0, 1000}, {}, {{"mix", "5"}}},
    };
}

TEST(StateReader, AppliesEachLineByTheRules) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        ParamValues values(kStateParams);
        // The stale entry proves that a successful read replaces the list; if the reader merely
        // appended, the size check below would fail.
        std::vector<NumberEntry> numbers{{"stale", 1}};
        std::vector<TextEntry> texts;
        ASSERT_TRUE(readStateText("zel-state 1\n" + c.body, values, numbers, &texts));
        for (size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(values.paramValue(static_cast<uint32_t>(i)), c.params[i]) << kStateParams[i].key;
        // Must stop the test on a mismatch, because the loop indexes both lists by the same
        // counter.
        ASSERT_EQ(numbers.size(), c.numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(numbers[i].key, c.numbers[i].first);
            EXPECT_EQ(numbers[i].value, c.numbers[i].second);
        }
        ASSERT_EQ(texts.size(), c.texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].key, c.texts[i].first);
            EXPECT_EQ(texts[i].value, c.texts[i].second);
        }
    }
}

// Only the first eleven characters, zel-state 1, are compared, with case, and they must stand at
// the very start. So zel-state 10 extra passes, while zel-state 2 or a leading blank is refused.
TEST(StateReader, HeaderDecides) {
    const std::pair<std::string, bool> cases[] = {
        {"zel-state 1", true},
        {"zel-state 1\nmix=5", true},
        {"zel-state 2\nmix=5", false},
        {"zel-state 10 extra\nmix=5", true},
        {"zel-stat", false},
        {"zel-state\nmix=5", false},
        {"Zel-state 1\nmix=5", false},
        {"\nzel-state 1\nmix=5", false},
        {"", false},
        {" zel-state 1\nmix=5", false},
    };
    for (const auto& [text, accepted] : cases) {
        ParamValues values(kStateParams);
        // The entry stands for what a caller already holds; a refused text must leave it in place.
        std::vector<NumberEntry> numbers{{"kept", 1}};
        EXPECT_EQ(readStateText(text, values, numbers, nullptr), accepted) << text;
        if (!accepted) {
            EXPECT_EQ(numbers.size(), 1u) << "a refused text leaves the list alone";
            // 100 is the default of mix, so this shows that the line mix=5 behind a bad header was
            // not applied.
            EXPECT_EQ(values.paramValue(1), 100);
        }
    }
    ParamValues values(kStateParams);
    std::vector<NumberEntry> numbers;
    // The rest of the header line is skipped as a whole: the 2 does no harm, and reading goes on
    // with mix=5.
    ASSERT_TRUE(readStateText("zel-state 12\nmix=5", values, numbers, nullptr));
    EXPECT_EQ(values.paramValue(1), 5) << "what follows the header's eleven characters is not compared";
}

// A null list means that the caller does not want texts. The line must then vanish entirely,
// neither setting mix nor turning up among the numbers under the key text.mix.
TEST(StateReader, WithoutTextsListSkipsTextLines) {
    ParamValues values(kStateParams);
    std::vector<NumberEntry> numbers;
    ASSERT_TRUE(readStateText("zel-state 1\ntext.mix=5\nmix=7\n", values, numbers, nullptr));
    EXPECT_EQ(values.paramValue(1), 7);
    EXPECT_TRUE(numbers.empty());
}

TEST(StateWriter, WritesHeaderParamsNumbersThenTexts) {
    ParamValues values(kStateParams);
    values.setParamValue(0, -6.5);
    // The sum has no exact double, so the written line shows the full seventeen digits,
    // 440.10000000000002.
    values.setParamValue(4, 0.1 + 440.0);
    const NumberEntry numbers[] = {{"ui.zoom", 1.5}, {"ui.trails", static_cast<double>(0.2f)}};
    const TextEntry texts[] = {{"shape0", "c 0 1"}, {"zel.preset", "Two\nLines"}};
    // Parameters come in table order, then numbers and texts in the order given, each text key
    // behind its prefix. The line feed in Two and Lines is removed, since it would otherwise start
    // a new line; a caller who needs it must pass the text through escapeStateText first.
    EXPECT_EQ(writeStateText(values, numbers, texts), "zel-state 1\n"
                                                      "gain=-6.5\n"
                                                      "mix=100\n"
                                                      "mode=1\n"
                                                      "bypass=0\n"
                                                      "freq=440.10000000000002\n"
                                                      "ui.zoom=1.5\n"
                                                      "ui.trails=0.20000000298023224\n"
                                                      "text.shape0=c 0 1\n"
                                                      "text.zel.preset=TwoLines\n");
}

TEST(StateWriter, ReadsBackWhatItWrote) {
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        ParamValues values(kStateParams);
        // The checks below compare with what the table holds after this, not with the number
        // drawn, so rounding of choices and toggles does not matter.
        for (const ParamDescriptor& d : kStateParams)
            values.setParamValue(d.id, std::uniform_real_distribution<double>(d.min, d.max)(random));
        const NumberEntry numbers[] = {{"x.y", std::uniform_real_distribution<double>(-1e9, 1e9)(random)}};
        // The equals sign inside the value checks that the reader splits at the first one only.
        const TextEntry texts[] = {{"t", "v=" + std::to_string(random())}};
        const std::string text = writeStateText(values, numbers, texts);
        ParamValues again(kStateParams);
        std::vector<NumberEntry> readNumbers;
        std::vector<TextEntry> readTexts;
        ASSERT_TRUE(readStateText(text, again, readNumbers, &readTexts));
        for (const ParamDescriptor& d : kStateParams)
            ASSERT_EQ(again.paramValue(d.id), values.paramValue(d.id));
        ASSERT_EQ(readNumbers.size(), 1u);
        EXPECT_EQ(readNumbers[0].value, numbers[0].value);
        ASSERT_EQ(readTexts.size(), 1u);
        EXPECT_EQ(readTexts[0].value, texts[0].value);
        // Writing what was read must give the same text again, so saving and loading repeatedly
        // does not drift.
        EXPECT_EQ(writeStateText(again, readNumbers, readTexts), text);
    }
}

// The backslash is doubled so that a backslash followed by the letter n in the source stays
// distinct from an escaped line feed. Carriage returns are dropped and do not come back.
TEST(StateEscape, EscapesBackslashAndLineFeedAndDropsCarriageReturn) {
    EXPECT_EQ(escapeStateText("a\\b\nc\r\nd\\n"), "a\\\\b\\nc\\nd\\\\n");
    EXPECT_EQ(unescapeStateText("a\\\\b\\nc\\nd\\\\n"), "a\\b\nc\nd\\n");
}

// A backslash before a character with no special meaning yields that character, and one at the
// very end stands for itself.
TEST(StateEscape, UnescapesOtherBackslashesAndAFinalOne) {
    EXPECT_EQ(unescapeStateText("\\x\\=\\"), "x=\\");
    EXPECT_EQ(unescapeStateText("\\"), "\\");
    EXPECT_EQ(unescapeStateText(""), "");
}

TEST(StateEscape, RoundTripsAnyTextWithoutCarriageReturns) {
    std::mt19937 random(11);
    // Backslash, line feed and the letter n are frequent here because their mixtures are where
    // escaping could become ambiguous.
    const char alphabet[] = {'\\', '\n', 'n', 'a', '=', ' '};
    for (int round = 0; round < 500; ++round) {
        std::string text;
        // The length runs from 0 to 30, so empty texts occur too.
        for (int i = std::uniform_int_distribution<int>(0, 30)(random); i > 0; --i)
            text.push_back(alphabet[random() % sizeof alphabet]);
        const std::string escaped = escapeStateText(text);
        // A raw line feed would split the text over two lines of the state, and the writer would
        // remove it.
        ASSERT_EQ(escaped.find('\n'), std::string::npos);
        ASSERT_EQ(unescapeStateText(escaped), text);
    }
}

} // namespace
} // namespace zel
