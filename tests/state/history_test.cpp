#include "plugin/history.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

std::shared_ptr<const std::string> shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

Snapshot step(std::string text, std::vector<SharedTextEntry> texts = {}) {
    return Snapshot{std::move(text), std::move(texts), {}};
}

TEST(History, KeepsTheNewest64Steps) {
    History h;
    h.redo.push_back(step("redo"));
    for (int i = 0; i < 70; ++i)
        h.push(step(std::to_string(i)));
    ASSERT_EQ(h.undo.size(), kMaxUndoSteps);
    EXPECT_EQ(h.undo.front().text, "6");
    EXPECT_EQ(h.undo.back().text, "69");
    EXPECT_TRUE(h.redo.empty());
}

TEST(History, BudgetDropsOldestButNeverTheNewest) {
    History h;
    h.budget = 10;
    h.push(step("aaaa"));
    h.push(step("bbbb"));
    ASSERT_EQ(h.undo.size(), 2u) << "8 bytes fit";
    h.push(step("cccc"));
    ASSERT_EQ(h.undo.size(), 2u);
    EXPECT_EQ(h.undo.front().text, "bbbb");
    h.push(step("a step larger than the whole budget"));
    ASSERT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.undo.back().text, "a step larger than the whole budget");
}

TEST(History, CountsKeysAndValuesAndASharedValueOnce) {
    // Three steps sharing one large value: key bytes count every time, the value only at its first step.
    const auto big = shared(std::string(1000, 's'));
    History h;
    h.budget = 3 * (1 + 5) + 1000; // text "x" and key "shape" per step, the value once
    for (int i = 0; i < 3; ++i)
        h.push(step("x", {{"shape", big}}));
    EXPECT_EQ(h.undo.size(), 3u);

    // Equal contents without sharing count again.
    History copies;
    copies.budget = h.budget;
    for (int i = 0; i < 3; ++i)
        copies.push(step("x", {{"shape", shared(std::string(1000, 's'))}}));
    EXPECT_EQ(copies.undo.size(), 1u);
}

TEST(History, SharingCountsOnlyAgainstTheStepJustBefore) {
    // a, b, a: the third step's value is held by the first, not by its neighbour, so it counts again.
    const auto a = shared(std::string(100, 'a'));
    const auto b = shared(std::string(100, 'b'));
    History h;
    h.budget = 3 * (1 + 1) + 300 - 1;
    h.push(step("x", {{"k", a}}));
    h.push(step("x", {{"k", b}}));
    h.push(step("x", {{"k", a}}));
    EXPECT_EQ(h.undo.size(), 2u);

    History fits;
    fits.budget = h.budget + 1;
    fits.push(step("x", {{"k", a}}));
    fits.push(step("x", {{"k", b}}));
    fits.push(step("x", {{"k", a}}));
    EXPECT_EQ(fits.undo.size(), 3u);
}

TEST(History, LargeShapeTextsWithinTheRealBudget) {
    // Eight 4 MiB texts of which one changes per step. Counted once each, the oldest step holds 32 MiB and
    // every later one 4 MiB (plus 49 bytes of keys and text), so 56 steps fit in 256 MiB and 57 do not.
    const size_t kLarge = 4u << 20;
    std::vector<SharedTextEntry> texts;
    for (int i = 0; i < 8; ++i)
        texts.push_back(
            {"shape" + std::to_string(i), shared(std::string(kLarge, static_cast<char>('0' + i)))});
    History h;
    for (int i = 0; i < 64; ++i) {
        texts[static_cast<size_t>(i % 8)].value =
            shared(std::string(kLarge, static_cast<char>('a' + i % 26)));
        h.push(step("p", texts));
    }
    EXPECT_EQ(h.undo.size(), 56u);

    // Every value fresh in every step: 32 MiB per step, so 8 steps exceed the budget by their keys.
    History fresh;
    for (int i = 0; i < 12; ++i) {
        std::vector<SharedTextEntry> own;
        for (const SharedTextEntry& e : texts)
            own.push_back({e.key, shared(*e.value)});
        fresh.push(step("p", std::move(own)));
    }
    EXPECT_EQ(fresh.undo.size(), 7u);
}

TEST(History, SameTextsComparesKeysAndSharedOrEqualValues) {
    const auto v = shared("v");
    const std::vector<SharedTextEntry> base{{"a", v}, {"b", shared("w")}};
    EXPECT_TRUE(sameTexts(base, base));
    EXPECT_TRUE(sameTexts(base, {{"a", shared("v")}, {"b", shared("w")}}));
    EXPECT_FALSE(sameTexts(base, {{"a", v}}));
    EXPECT_FALSE(sameTexts(base, {{"a", v}, {"c", shared("w")}}));
    EXPECT_FALSE(sameTexts(base, {{"a", v}, {"b", shared("W")}}));
    EXPECT_FALSE(sameTexts(base, {{"b", shared("w")}, {"a", v}})) << "order counts";
    EXPECT_TRUE(sameTexts({}, {}));
}

TEST(History, ClearEmptiesBothStacks) {
    History h;
    h.push(step("a"));
    h.redo.push_back(step("b"));
    h.clear();
    EXPECT_TRUE(h.undo.empty());
    EXPECT_TRUE(h.redo.empty());
}

} // namespace
} // namespace zel
