#pragma once
#include "presets/preset_library.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zel::ui {

// What the browser shows: a search text and the chips' choices.
struct PresetFilter {
    std::string_view search;
    std::string_view category; // empty: every category
    bool favouritesOnly = false;
};

// One line of the browser's list: a preset (entry set, label empty), or a category heading or an empty
// spacer (no entry).
struct Row {
    std::string label;
    const PresetEntry* entry = nullptr;
};

// Whether needle occurs in text with the ASCII letters of both folded to lower case; an empty needle
// occurs everywhere.
bool containsFolded(std::string_view text, std::string_view needle);

bool passesFilter(const PresetEntry& entry, const PresetFilter& filter);

// The entries the filter lets through, in their order.
std::vector<const PresetEntry*> visiblePresets(std::span<const PresetEntry> entries,
                                               const PresetFilter& filter);

// The distinct categories in the order they first appear.
std::vector<std::string> categoriesOf(std::span<const PresetEntry> entries);

// The list's lines. Grouped: a heading before each run of one category, pushed to the top of the next
// column by a spacer when it would be the last line of a column. Otherwise the presets alone.
std::vector<Row> buildRows(std::span<const PresetEntry* const> visible, bool grouped, int32_t rowsPerColumn);

// The browser's count: "1 preset", else "<n> presets".
std::string presetCountText(std::size_t count);

} // namespace zel::ui
