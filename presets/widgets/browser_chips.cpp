/*
 * Builds the filter chips and wraps them into lines. The steps depend on each other: makeChips
 * returns unplaced chips, chipWidth needs each label's measured width, placeChips fills in the
 * rects, and chipsBottom then reads them.
 */
#include "presets/widgets/browser_chips.h"

#include <algorithm>

namespace zel::ui {
namespace {

constexpr float kMargin = 16.0f;
constexpr float kChipsTop = 56.0f;
constexpr std::string_view kAllLabel = "All";
constexpr std::string_view kFavouritesLabel = "Favourites";

} // namespace

std::string_view chipLabel(const Chip& chip) {
    if (chip.favourites)
        return kFavouritesLabel;
    return chip.key.empty() ? kAllLabel : std::string_view(chip.key);
}

std::vector<Chip> makeChips(std::span<const std::string> categories) {
    std::vector<Chip> chips;
    chips.push_back(Chip{});
    for (const std::string& category : categories)
        chips.push_back(Chip{{}, category, false});
    chips.push_back(Chip{{}, {}, true});
    return chips;
}

float chipWidth(const Chip& chip, float labelWidth) {
    return labelWidth + kChipPadding + (chip.favourites ? kFavouritesStarRoom : 0.0f);
}

void placeChips(std::vector<Chip>& chips, std::span<const float> widths, Rect browser) {
    const float left = browser.x + kMargin;
    const float right = left + (browser.w - 2.0f * kMargin);
    float x = left;
    float y = browser.y + kChipsTop;
    for (std::size_t i = 0; i < chips.size() && i < widths.size(); ++i) {
        // The first chip of a line is never wrapped, so one wider than the area does not leave an
        // empty line above it. With left 16 and right 216, a chip 80 wide at x 144 would end at
        // 224, so it moves to x 16.
        if (x != left && x + widths[i] > right) {
            x = left;
            y += kChipLineStep;
        }
        chips[i].rect = Rect{x, y, widths[i], kChipHeight};
        x += widths[i] + kChipGap;
    }
}

float chipsBottom(std::span<const Chip> chips, Rect browser) {
    // With no chips this start value is the result: y + 80.
    float bottom = browser.y + kChipsTop + kChipHeight;
    for (const Chip& chip : chips)
        bottom = std::max(bottom, chip.rect.bottom());
    return bottom;
}

} // namespace zel::ui
