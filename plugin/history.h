#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zel {

// A product text whose value may be shared, unchanged, by neighbouring snapshots.
struct SharedTextEntry {
    std::string key;
    std::shared_ptr<const std::string> value;
};

// One complete setting: the parameter lines plus the product's own texts.
struct Snapshot {
    std::string text;
    std::vector<SharedTextEntry> texts;
    std::string presetName;
};

inline constexpr uint64_t kHistoryBudget = 268435456; // 256 MiB
inline constexpr size_t kMaxUndoSteps = 64;

// The undo and redo store of one setting.
struct History {
    uint64_t budget = kHistoryBudget;
    std::deque<Snapshot> undo;  // oldest at the front
    std::vector<Snapshot> redo; // most recent at the back

    // Appends at the back of undo, empties redo, then trims.
    void push(Snapshot s);
    // Drops the oldest steps beyond the step count and the memory budget; the newest step always stays.
    void trim();
    void clear();
};

// Same entries in the same order, each with the very same shared value or equal contents.
bool sameTexts(const std::vector<SharedTextEntry>& a, const std::vector<SharedTextEntry>& b);

} // namespace zel
