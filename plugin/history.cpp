/*
 * Keeps undo steps within a step count and a memory budget, and compares the texts of snapshots.
 * Snapshots may share text values through pointers, so the accounting charges a value carried
 * through neighbouring steps to the first of them, and comparison tries the pointer before the
 * contents.
 */
#include "plugin/history.h"

#include <algorithm>

namespace zel {

namespace {

size_t valueSize(const SharedTextEntry& entry) {
    return entry.value ? entry.value->size() : 0;
}

// Compares pointers, not contents: equal text in a separate allocation takes memory of its own.
bool holdsValue(const Snapshot& snapshot, const std::shared_ptr<const std::string>& value) {
    return std::any_of(snapshot.texts.begin(), snapshot.texts.end(),
                       [&](const SharedTextEntry& e) { return e.value == value; });
}

// A value shared with the step just before is already counted there.
uint64_t occupiedBytes(const std::deque<Snapshot>& steps) {
    uint64_t total = 0;
    const Snapshot* previous = nullptr;
    for (const Snapshot& s : steps) {
        total += s.text.size();
        for (const SharedTextEntry& e : s.texts) {
            total += e.key.size();
            if (previous == nullptr || !e.value || !holdsValue(*previous, e.value))
                total += valueSize(e);
        }
        previous = &s;
    }
    return total;
}

bool sameValue(const SharedTextEntry& a, const SharedTextEntry& b) {
    if (a.value == b.value)
        return true;
    // A null value equals an empty one.
    const std::string_view left = a.value ? std::string_view(*a.value) : std::string_view();
    const std::string_view right = b.value ? std::string_view(*b.value) : std::string_view();
    return left == right;
}

} // namespace

void History::push(Snapshot s) {
    undo.push_back(std::move(s));
    redo.clear();
    trim();
}

void History::trim() {
    while (undo.size() > kMaxUndoSteps)
        undo.pop_front();
    // The sum is taken anew after each drop, because a value shared with the dropped step is then
    // charged to the next one.
    while (undo.size() >= 2 && occupiedBytes(undo) > budget)
        undo.pop_front();
}

void History::clear() {
    undo.clear();
    redo.clear();
}

bool sameTexts(const std::vector<SharedTextEntry>& a, const std::vector<SharedTextEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || !sameValue(a[i], b[i]))
            return false;
    return true;
}

} // namespace zel
