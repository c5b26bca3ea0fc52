/*
 * Turns each edited shape into a gain table that the audio thread can read without waiting. On the
 * main thread a changed shape is rendered into its slot and published, and then its bit is set in
 * freshPatterns. On the audio thread takeTables clears the bits and points currentTable at the new
 * tables. An edit stays unheard until its pattern is published.
 */
#include "effect/pattern_bank.h"

#include "effect/tovrin_params.h"
#include "plugin/plugin.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace orv {
namespace {

constexpr std::string_view kShapeKeyPrefix = "shape";

// The pattern a state key names ("shape0".."shape7"), if any.
std::optional<size_t> patternOfKey(std::string_view key) {
    // Exactly one character may follow the prefix, so "shape3" gives 3 while "shape" and "shape10"
    // give nothing.
    if (key.size() != kShapeKeyPrefix.size() + 1 || !key.starts_with(kShapeKeyPrefix))
        return std::nullopt;
    const char digit = key.back();
    if (digit < '0' || digit >= '0' + static_cast<char>(kPatternCount))
        return std::nullopt;
    return static_cast<size_t>(digit - '0');
}

} // namespace

size_t patternIndex(double value) {
    // The clamp comes before the cast, which drops the fraction: 2.9 gives 2, 9 gives 7 and -1
    // gives 0.
    return static_cast<size_t>(std::clamp(value, 0.0, static_cast<double>(kPatternCount - 1)));
}

PatternBank::PatternBank() {
    for (size_t p = 0; p < kPatternCount; ++p) {
        publishPattern(p);
        takeTable(p);
    }
    freshPatterns.store(0, std::memory_order_relaxed);
}

void PatternBank::publishPattern(size_t pattern) {
    TableSlots& s = slots[pattern];
    shapes[pattern].render(s.writeTable());
    s.publish(shapes[pattern].stepCount);
    // After the publication: a reader that sees the bit finds the slot fresh, and one that took the bit
    // before it was set sees it on its next call.
    freshPatterns.fetch_or(uint32_t{1} << pattern, std::memory_order_release);
}

void PatternBank::publishCurrent(const zel::ParamValues& params) {
    publishPattern(patternIndex(params.paramValue(kPattern)));
}

void PatternBank::copyPattern(zel::Plugin& plugin) {
    const size_t source = patternIndex(plugin.paramValue(kPattern));
    const size_t target = (source + 1) % kPatternCount;
    shapes[target] = shapes[source];
    // Published before the parameter moves, so the copy's table is on offer by the time the
    // pattern is selected.
    publishPattern(target);
    plugin.beginGesture(kPattern);
    plugin.editParam(kPattern, static_cast<double>(target));
    plugin.endGesture(kPattern);
}

void PatternBank::collectStateTexts(std::vector<zel::TextEntry>& texts) const {
    for (size_t p = 0; p < kPatternCount; ++p)
        texts.push_back({std::string(kShapeKeyPrefix) + static_cast<char>('0' + p), shapes[p].toText()});
}

void PatternBank::applyStateTexts(const std::vector<zel::TextEntry>& texts) {
    for (const zel::TextEntry& entry : texts) {
        const std::optional<size_t> pattern = patternOfKey(entry.key);
        if (pattern && shapes[*pattern].parse(entry.value))
            publishPattern(*pattern);
    }
}

void PatternBank::takeTables() {
    if (freshPatterns.load(std::memory_order_relaxed) == 0)
        return;
    const uint32_t fresh = freshPatterns.exchange(0, std::memory_order_acquire);
    for (size_t p = 0; p < kPatternCount; ++p)
        if ((fresh >> p) & 1u)
            takeTable(p);
}

void PatternBank::takeTable(size_t pattern) {
    TableSlots& s = slots[pattern];
    // A bit can outlive its table: when the table was taken just before its bit was set, the next
    // call finds nothing fresh and the current pointer stays.
    if (!s.take())
        return;
    currentTable[pattern] = s.readTable();
    tableStepCount[pattern] = s.readStepCount();
}

} // namespace orv
