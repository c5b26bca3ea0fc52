// The pattern bank: the triple buffer's exchanges, taking tables, and the shape entries of the state.
#include "effect/pattern_bank.h"

#include "engine_rig.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orv::test {
namespace {

// Compares exactly, so it suits levels that a float holds without rounding, such as 0.5 or 0.125.
bool uniform(const float* table, float value) {
    for (size_t i = 0; i < zel::kTableSize; ++i)
        if (table[i] != value)
            return false;
    return true;
}

// Publishing swaps the writer's slot 0 for the shared slot 2 and sets the fresh bit. Taking swaps
// the reader's slot 1 for slot 0 and leaves 1 shared without the bit. A take that finds the bit
// clear returns false and swaps nothing.
TEST(TableSlotsTest, PublishThenTakeMovesTheTableAcrossWithItsStepCount) {
    TableSlots s;
    EXPECT_EQ(s.writerSlot, 0u);
    EXPECT_EQ(s.readerSlot, 1u);
    EXPECT_EQ(s.shared.load(), 2u);
    EXPECT_FALSE(s.take());

    s.writeTable()[5] = 0.5f;
    s.publish(7);
    EXPECT_EQ(s.writerSlot, 2u);
    EXPECT_EQ(s.shared.load(), 0u | TableSlots::kFreshBit);
    EXPECT_TRUE(s.take());
    EXPECT_EQ(s.readerSlot, 0u);
    EXPECT_EQ(s.shared.load(), 1u);
    EXPECT_EQ(s.readTable()[5], 0.5f);
    EXPECT_EQ(s.readStepCount(), 7u);
    EXPECT_FALSE(s.take()); // nothing new: nothing changes
    EXPECT_EQ(s.readerSlot, 0u);
}

// The first publication shares slot 0 and hands 2 to the writer; the second shares 2 and hands 0
// back. The untaken first table is thus never seen, and the reader ends up with slot 2.
TEST(TableSlotsTest, SecondPublicationBeforeATakeReplacesTheFirst) {
    TableSlots s;
    s.writeTable()[0] = 0.25f;
    s.publish(3);
    s.writeTable()[0] = 0.75f; // the writer got its slot back
    s.publish(9);
    ASSERT_TRUE(s.take());
    EXPECT_EQ(s.readTable()[0], 0.75f);
    EXPECT_EQ(s.readStepCount(), 9u);
    EXPECT_FALSE(s.take());
    // The mask drops the fresh bit and keeps the slot number. Here the slots are 0, 2 and 1,
    // giving 1 + 4 + 2 = 7; a slot held by two owners would leave one bit clear.
    const uint32_t slots = (1u << s.writerSlot) | (1u << s.readerSlot) | (1u << (s.shared.load() & 3u));
    EXPECT_EQ(slots, 7u); // still a permutation of the three slots
}

class PatternBankTest : public testing::Test {
protected:
    std::unique_ptr<PatternBank> bank = std::make_unique<PatternBank>();
    zel::ParamValues params{tovrinParams()};
    const std::string defaultText = zel::Shape{}.toText();
};

// The tables can be read before any call to takeTables. The step count is 16 although the default
// shape is a curve, because the shape keeps its step levels alongside.
TEST_F(PatternBankTest, ConstructionLeavesEveryPatternRenderedAndTaken) {
    std::vector<float> expected(zel::kTableSize);
    zel::Shape{}.render(expected.data());
    for (size_t p = 0; p < kPatternCount; ++p) {
        ASSERT_NE(bank->table(p), nullptr);
        EXPECT_EQ(std::vector<float>(bank->table(p), bank->table(p) + zel::kTableSize), expected) << p;
        EXPECT_EQ(bank->stepCount(p), 16u);
    }
}

// Table and step count have to change together: the skipped edit has one step at 0.25, the newest
// three at 0.5. Until the take, the reader keeps the same pointer and its contents.
TEST_F(PatternBankTest, AudioSideSeesAnEditOnlyAfterTakingAndOnlyTheNewest) {
    const float* before = bank->table(3);
    bank->shape(3).parse(stepsText("0.25"));
    bank->publishPattern(3);
    bank->shape(3).parse(stepsText("0.5 0.5 0.5"));
    bank->publishPattern(3);
    EXPECT_EQ(bank->table(3), before);
    bank->takeTables();
    EXPECT_TRUE(uniform(bank->table(3), 0.5f));
    EXPECT_EQ(bank->stepCount(3), 3u);
    // A take with nothing newly published must keep the reader on its table, so the pointer stays
    // the same.
    const float* taken = bank->table(3);
    bank->takeTables();
    EXPECT_EQ(bank->table(3), taken);
}

TEST_F(PatternBankTest, StateTextsNameEveryPatternInOrder) {
    bank->shape(5).parse(stepsText("1 0"));
    std::vector<zel::TextEntry> texts;
    bank->collectStateTexts(texts);
    ASSERT_EQ(texts.size(), 8u);
    for (size_t p = 0; p < 8; ++p)
        EXPECT_EQ(texts[p].key, "shape" + std::to_string(p));
    EXPECT_EQ(texts[0].value, defaultText);
    EXPECT_EQ(texts[5].value, "steps;0,1,0 1,1,0;1 0");
}

// Apart from shape2, each entry must be ignored: an index past the last pattern, a text that does
// not parse, no digit, one digit too many, and a capital letter. If shape22 were matched by its
// beginning, pattern 2 would end up at level 0.
TEST_F(PatternBankTest, ApplyingTextsChangesOnlyTheNamedReadablePatterns) {
    const std::vector<zel::TextEntry> texts{{"shape2", stepsText("0.5")}, {"shape9", stepsText("0")},
                                            {"shape0", "curve;nonsense"}, {"shape", stepsText("0")},
                                            {"shape22", stepsText("0")},  {"Shape1", stepsText("0")}};
    bank->applyStateTexts(texts);
    for (size_t p = 0; p < kPatternCount; ++p)
        EXPECT_EQ(bank->shape(p).toText(), p == 2 ? stepsText("0.5") : defaultText) << p;
    // Nothing is published here by hand: applying the texts has to publish the changed pattern
    // itself.
    bank->takeTables();
    EXPECT_TRUE(uniform(bank->table(2), 0.5f));
    EXPECT_EQ(bank->stepCount(2), 1u);
}

// Both the edit and the publication find their pattern through the parameter, so the result must
// arrive in table 6.
TEST_F(PatternBankTest, CurrentShapeFollowsThePatternParameter) {
    params.setParamValue(kPattern, 6);
    EXPECT_EQ(&bank->currentShape(params), &bank->shape(6));
    bank->currentShape(params).parse(stepsText("0.125"));
    bank->publishCurrent(params);
    bank->takeTables();
    EXPECT_TRUE(uniform(bank->table(6), 0.125f));
}

// Values outside 0 to 7 land on the nearer end: 9 gives 7 and -3 gives 0. The lower bound matters
// because converting a negative double to an unsigned type is undefined.
TEST(PatternIndexTest, ClampsAndTruncates) {
    EXPECT_EQ(patternIndex(0.0), 0u);
    EXPECT_EQ(patternIndex(7.0), 7u);
    EXPECT_EQ(patternIndex(9.0), 7u);
    EXPECT_EQ(patternIndex(-3.0), 0u);
    EXPECT_EQ(patternIndex(4.0), 4u);
}

} // namespace
} // namespace orv::test
