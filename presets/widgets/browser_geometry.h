#pragma once
#include "ui/geometry.h"

#include <cstddef>
#include <cstdint>

namespace zel::ui {

inline constexpr float kBrowserMargin = 16.0f;
inline constexpr float kBrowserRowHeight = 24.0f;
inline constexpr float kBrowserMinColumnWidth = 184.0f;
inline constexpr float kBrowserRowGap = 8.0f; // between a row and the next column
inline constexpr float kSearchMaxWidth = 320.0f;
inline constexpr float kCloseKeyWidth = 64.0f;

// Where the preset browser's parts lie, for its bounds and the bottom edge of its chips.
class BrowserGeometry final {
public:
    BrowserGeometry(Rect bounds, float chipsBottom);

    Rect searchField() const;
    Rect closeKey() const;
    // The vertical middle of the search field, the count and the Close key.
    float headerMiddle() const;
    float countX() const;
    Rect separator() const;
    Rect listArea() const;

    int32_t columns() const { return columnCount; }
    float columnWidth() const { return columnSize; }
    int32_t rowsPerColumn() const { return rowCount; }
    int32_t columnOf(std::size_t row) const;
    // Row i with the list scrolled to scrollColumn; columns left of it lie left of the list area.
    Rect rowRect(std::size_t row, int32_t scrollColumn) const;
    // Whether a row's width lies entirely inside the list area.
    bool insideListHorizontally(Rect row) const;
    // The largest useful scroll column for this many rows: the last column just in view.
    int32_t lastScrollColumn(std::size_t rows) const;

private:
    Rect bounds;
    float listTop;
    float listBottom;
    int32_t columnCount;
    float columnSize;
    int32_t rowCount;
};

} // namespace zel::ui
