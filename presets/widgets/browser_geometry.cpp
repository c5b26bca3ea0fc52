/*
 * Computes where the browser's header, separator and list lie from its bounds and the bottom edge
 * of the chips. The constructor settles how many columns and rows fit; the list then fills column
 * by column, so a row's index divided by the row count gives its column and the remainder its
 * line. Scrolling shifts the list by whole columns.
 */
#include "presets/widgets/browser_geometry.h"

#include <algorithm>
#include <cmath>

namespace zel::ui {
namespace {

constexpr float kHeaderTop = 16.0f;
constexpr float kHeaderHeight = 32.0f;
constexpr float kSeparatorOffset = 8.0f; // below the chips
constexpr float kListOffset = 16.0f;     // below the chips

// At least 1, so a tiny browser still has one column of one row.
int32_t countAtLeastOne(float space, float unit) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::floor(space / unit)));
}

} // namespace

// Members are initialised in the order the class declares them, and later ones use earlier ones:
// columnSize needs columnCount, rowCount needs listTop and listBottom. Bounds 800 wide leave 768,
// which holds 4 columns of at least 184, each stretched to 192.
BrowserGeometry::BrowserGeometry(Rect bounds, float chipsBottom)
    : bounds(bounds), listTop(chipsBottom + kListOffset), listBottom(bounds.y + bounds.h - kBrowserMargin),
      columnCount(countAtLeastOne(bounds.w - 2.0f * kBrowserMargin, kBrowserMinColumnWidth)),
      columnSize((bounds.w - 2.0f * kBrowserMargin) / static_cast<float>(columnCount)),
      rowCount(countAtLeastOne(listBottom - listTop, kBrowserRowHeight)) {}

Rect BrowserGeometry::searchField() const {
    const float width = std::min((bounds.w - 2.0f * kBrowserMargin) / 2.0f, kSearchMaxWidth);
    return {bounds.x + kBrowserMargin, bounds.y + kHeaderTop, width, kHeaderHeight};
}

Rect BrowserGeometry::closeKey() const {
    return {bounds.x + bounds.w - kBrowserMargin - kCloseKeyWidth, bounds.y + kHeaderTop, kCloseKeyWidth,
            kHeaderHeight};
}

float BrowserGeometry::headerMiddle() const {
    return bounds.y + kHeaderTop + kHeaderHeight / 2.0f;
}

float BrowserGeometry::countX() const {
    return searchField().right() + kBrowserMargin;
}

Rect BrowserGeometry::separator() const {
    return {bounds.x + kBrowserMargin, listTop - kListOffset + kSeparatorOffset,
            bounds.w - 2.0f * kBrowserMargin, 1.0f};
}

Rect BrowserGeometry::listArea() const {
    return {bounds.x + kBrowserMargin, listTop, bounds.w - 2.0f * kBrowserMargin, listBottom - listTop};
}

int32_t BrowserGeometry::columnOf(std::size_t row) const {
    return static_cast<int32_t>(row / static_cast<std::size_t>(rowCount));
}

Rect BrowserGeometry::rowRect(std::size_t row, int32_t scrollColumn) const {
    const auto inColumn = static_cast<float>(row % static_cast<std::size_t>(rowCount));
    const auto column = static_cast<float>(columnOf(row) - scrollColumn);
    return {bounds.x + kBrowserMargin + columnSize * column, listTop + kBrowserRowHeight * inColumn,
            columnSize - kBrowserRowGap, kBrowserRowHeight};
}

bool BrowserGeometry::insideListHorizontally(Rect row) const {
    const Rect list = listArea();
    // Rows end a gap short of their column, so rounding in columnSize does not push the last
    // visible column past the edge.
    return row.x >= list.x && row.right() <= list.right();
}

int32_t BrowserGeometry::lastScrollColumn(std::size_t rows) const {
    const auto perColumn = static_cast<std::size_t>(rowCount);
    // Rounds up: 21 rows at 10 per column use 3 columns, so with 2 in view the last scroll column
    // is 1.
    const auto usedColumns = static_cast<int32_t>((rows + perColumn - 1) / perColumn);
    return std::max<int32_t>(0, usedColumns - columnCount);
}

} // namespace zel::ui
