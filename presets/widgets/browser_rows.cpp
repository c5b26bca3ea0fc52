/*
 * Filters preset entries by search text, category and favourites, and turns what is left into the
 * lines of the list. The results of visiblePresets and buildRows point into the caller's entries,
 * so they hold only until those entries are replaced. buildRows needs the column height because
 * headings are kept off the last line of a column.
 */
#include "presets/widgets/browser_rows.h"

#include "plugin/number_text.h"

#include <algorithm>

namespace zel::ui {
namespace {

char foldAscii(char c) {
    // Bytes outside A to Z stay as they are, so letters beyond ASCII match only in the same case.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameFolded(char a, char b) {
    return foldAscii(a) == foldAscii(b);
}

// A heading must not be the last line of a column: it would stand there without its presets.
bool headingWouldEndColumn(std::size_t rowCount, int32_t rowsPerColumn) {
    const auto perColumn = static_cast<std::size_t>(rowsPerColumn);
    // With 10 rows per column and 9 lines so far, a heading would be the tenth, so a spacer takes
    // that place. With one row per column each line is a last line and a spacer could not help.
    return rowsPerColumn >= 2 && rowCount % perColumn == perColumn - 1;
}

} // namespace

bool containsFolded(std::string_view text, std::string_view needle) {
    // The empty needle needs its own test: in an empty text std::search would return the end,
    // which reads as not found.
    return needle.empty() ||
           std::search(text.begin(), text.end(), needle.begin(), needle.end(), sameFolded) != text.end();
}

bool passesFilter(const PresetEntry& entry, const PresetFilter& filter) {
    const bool searched =
        containsFolded(entry.name, filter.search) || containsFolded(entry.category, filter.search);
    const bool inCategory = filter.category.empty() || entry.category == filter.category;
    // The three conditions must all hold, while the search itself is met by either the name or the
    // category.
    return searched && inCategory && (!filter.favouritesOnly || entry.favourite);
}

std::vector<const PresetEntry*> visiblePresets(std::span<const PresetEntry> entries,
                                               const PresetFilter& filter) {
    std::vector<const PresetEntry*> visible;
    for (const PresetEntry& entry : entries) {
        if (passesFilter(entry, filter))
            visible.push_back(&entry);
    }
    return visible;
}

std::vector<std::string> categoriesOf(std::span<const PresetEntry> entries) {
    std::vector<std::string> categories;
    for (const PresetEntry& entry : entries) {
        if (std::find(categories.begin(), categories.end(), entry.category) == categories.end())
            categories.push_back(entry.category);
    }
    return categories;
}

std::vector<Row> buildRows(std::span<const PresetEntry* const> visible, bool grouped, int32_t rowsPerColumn) {
    std::vector<Row> rows;
    const PresetEntry* previous = nullptr;
    for (const PresetEntry* entry : visible) {
        // Only the entry just before is compared, so a category that returns after another one
        // gets a second heading.
        if (grouped && (previous == nullptr || entry->category != previous->category)) {
            if (headingWouldEndColumn(rows.size(), rowsPerColumn))
                rows.push_back(Row{});
            rows.push_back(Row{entry->category, nullptr});
        }
        rows.push_back(Row{{}, entry});
        previous = entry;
    }
    return rows;
}

std::string presetCountText(std::size_t count) {
    return paddedInteger(static_cast<int>(count), 1) + (count == 1 ? " preset" : " presets");
}

} // namespace zel::ui
