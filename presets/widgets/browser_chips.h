#pragma once
#include "ui/geometry.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zel::ui {

inline constexpr float kChipHeight = 24.0f;
inline constexpr float kChipGap = 8.0f;
inline constexpr float kChipLineStep = 32.0f;
inline constexpr float kChipPadding = 24.0f;        // added to the label's width
inline constexpr float kFavouritesStarRoom = 17.0f; // the Favourites chip also holds a star

// One of the browser's filter keys: all presets (empty key), one category, or the favourites.
struct Chip {
    Rect rect;
    std::string key;
    bool favourites = false;
};

std::string_view chipLabel(const Chip& chip);

// "All", one chip per category in the given order, then "Favourites"; not yet placed.
std::vector<Chip> makeChips(std::span<const std::string> categories);

float chipWidth(const Chip& chip, float labelWidth);

// Places the chips left to right from the top left of the chip area, (x + 16, y + 56) in the browser's
// bounds, starting a new line 32 lower when a chip would end past the area's right edge. widths holds one
// width per chip.
void placeChips(std::vector<Chip>& chips, std::span<const float> widths, Rect browser);

// The lowest bottom edge of the chips, at least where one line of chips ends.
float chipsBottom(std::span<const Chip> chips, Rect browser);

} // namespace zel::ui
