/*
 * Runs a popup menu as a stack of open panels: the first level is the menu itself, and each
 * further level belongs to a submenu entry of the level before it. pointerMoved cuts and extends
 * the stack, draw lays out panels that are new and paints them from the bottom up, and click runs
 * the chosen entry's action. Layout waits for draw because measuring text needs the NanoVG
 * context. The levels point into the item tree, so the tree must stay unchanged while the menu is
 * open.
 */
#include "ui/popup_menu.h"

#include "ui/draw.h"

#include <algorithm>
#include <nanovg.h>

namespace zel::ui {
namespace {

constexpr float kMargin = 5.0f;
constexpr float kEdge = 4.0f;
constexpr float kMinWidth = 150.0f;
constexpr float kCornerRadius = 4.0f;
// Labels start this far from the menu's left edge, further by the check column when a level has checks.
constexpr float kLabelInset = 16.0f;
constexpr float kCheckColumn = 16.0f;

float rowHeight(const MenuItem& item) {
    switch (item.kind) {
    case MenuItem::Separator:
        return 9.0f;
    case MenuItem::Title:
        return 24.0f;
    default:
        return 26.0f;
    }
}

bool hasCheckEntry(const std::vector<MenuItem>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [](const MenuItem& item) { return item.kind == MenuItem::Check; });
}

// A single check entry moves the labels of its whole level from 16 to 32, which keeps them aligned
// with each other.
float labelInset(const std::vector<MenuItem>& entries) {
    return hasCheckEntry(entries) ? kCheckColumn + kLabelInset : kLabelInset;
}

// Only these entries end the menu when clicked; titles, separators, submenus and disabled entries
// leave it open.
bool choosable(const MenuItem& item) {
    return item.enabled && (item.kind == MenuItem::Command || item.kind == MenuItem::Check);
}

} // namespace

PopupMenu::PopupMenu(std::vector<MenuItem> items, Point at, EditorSize area)
    : items(std::move(items)), area(area) {
    MenuLevel first;
    // this-> is needed because the parameter of the same name has just been moved from. The level
    // keeps the address of the member, so a copied or moved menu would still point at the old one.
    first.entries = &this->items;
    first.anchor = at;
    first.leftEdge = at.x;
    levels.push_back(std::move(first));
}

// Sizes the panel to its widest label and places it inside the area. A text 100 wide needs 100 +
// 16 + 32 = 148 and gets the minimum of 150; with a check column it needs 164.
void PopupMenu::layout(NVGcontext* ctx, MenuLevel& level, bool first) const {
    const std::vector<MenuItem>& entries = *level.entries;
    const float inset = labelInset(entries);
    float w = kMinWidth;
    float h = 2.0f * kMargin;
    for (const MenuItem& item : entries) {
        const float tw = item.kind == MenuItem::Title
                             ? labelWidth(ctx, item.label)
                             : textWidth(ctx, item.label, kValueStyle.font, kValueStyle.size);
        w = std::max(w, tw + inset + 22.0f + 10.0f);
        h += rowHeight(item);
    }
    float x = level.anchor.x;
    // A panel too far right is moved: the menu itself slides back to the edge, a submenu flips to
    // the other side of its parent. In an area 800 wide, a submenu of width 150 beside a parent at
    // 600 to 750 would start at 748, so it ends at 602 and starts at 452.
    if (x + w > area.w - kEdge) {
        x = (first ? area.w - kEdge : level.leftEdge) - w;
    }
    // The left limit is applied last, as is the top limit for y, so a panel larger than the area
    // keeps its top left corner visible.
    x = std::max(x, kEdge);
    const float y = std::max(std::min(level.anchor.y, area.h - kEdge - h), kEdge);
    level.rect = {x, y, w, h};
    level.rows.clear();
    float top = y + kMargin;
    // Separators and titles get rows too, so that a row's index is also its entry's index.
    // entryAt, pointerMoved and drawLevel depend on that.
    for (const MenuItem& item : entries) {
        level.rows.push_back({x + kMargin, top, w - 2.0f * kMargin, rowHeight(item)});
        top += rowHeight(item);
    }
}

void PopupMenu::draw(NVGcontext* ctx) {
    for (size_t i = 0; i < levels.size(); ++i) {
        // Width 0 marks a panel not laid out yet. Once placed, a panel keeps its rectangle, from
        // which the anchors of its submenus are derived.
        if (levels[i].rect.w <= 0.0f) {
            layout(ctx, levels[i], i == 0);
        }
    }
    for (const MenuLevel& level : levels) {
        drawLevel(ctx, level);
    }
}

void PopupMenu::drawLevel(NVGcontext* ctx, const MenuLevel& level) const {
    const Rect& rect = level.rect;
    roundedRectPath(ctx, rect, kCornerRadius);
    nvgFillColor(ctx, colours::kPanel);
    nvgFill(ctx);
    roundedRectPath(ctx, {rect.x + 0.5f, rect.y + 0.5f, rect.w - 1.0f, rect.h - 1.0f}, kCornerRadius);
    nvgStrokeWidth(ctx, 1.0f);
    nvgStrokeColor(ctx, colours::kLine);
    nvgStroke(ctx);
    const std::vector<MenuItem>& entries = *level.entries;
    const float labelX = rect.x + labelInset(entries);
    for (size_t i = 0; i < entries.size() && i < level.rows.size(); ++i) {
        const MenuItem& item = entries[i];
        const Rect r = level.rows[i];
        const float cy = r.y + r.h / 2.0f;
        if (item.kind == MenuItem::Separator) {
            nvgBeginPath(ctx);
            nvgMoveTo(ctx, r.x + 6.0f, cy);
            nvgLineTo(ctx, r.x + r.w - 6.0f, cy);
            nvgStrokeWidth(ctx, 1.0f);
            nvgStrokeColor(ctx, colours::kLine);
            nvgStroke(ctx);
            continue;
        }
        if (item.kind == MenuItem::Title) {
            drawLabel(ctx, labelX, cy, item.label, colours::kTextDim, kAlignLeftMiddle);
            continue;
        }
        // hover can rest on a disabled entry, which must not light up.
        const bool hot = level.hover == static_cast<int32_t>(i) && item.enabled;
        if (hot) {
            nvgBeginPath(ctx);
            nvgRect(ctx, r.x, r.y, r.w, r.h);
            nvgFillColor(ctx, shadeColour());
            nvgFill(ctx);
            nvgBeginPath(ctx);
            nvgRect(ctx, r.x, r.y, 2.0f, r.h);
            nvgFillColor(ctx, accentColour());
            nvgFill(ctx);
        }
        const NVGcolor text = !item.enabled ? colours::kGrip : hot ? inkColour() : colours::kText;
        drawText(ctx, labelX, cy, item.label, kValueStyle.font, kValueStyle.size, text, kAlignLeftMiddle);
        if (item.kind == MenuItem::Check) {
            drawStatusLight(ctx, {rect.x + 20.0f, cy}, item.ticked && item.enabled);
        }
        if (item.kind == MenuItem::Submenu) {
            const float v = r.x + r.w - 10.0f;
            nvgBeginPath(ctx);
            nvgMoveTo(ctx, v - 4.0f, cy - 4.0f);
            nvgLineTo(ctx, v, cy);
            nvgLineTo(ctx, v - 4.0f, cy + 4.0f);
            nvgLineCap(ctx, NVG_BUTT);
            nvgStrokeWidth(ctx, 1.5f);
            nvgStrokeColor(ctx, !item.enabled ? colours::kGrip : hot ? inkColour() : colours::kTextDim);
            nvgStroke(ctx);
        }
    }
}

std::optional<PopupMenu::Hit> PopupMenu::entryAt(Point p) const {
    // Searches from the deepest panel down, because a submenu overlaps its parent and lies on top.
    for (size_t level = levels.size(); level-- > 0;) {
        const MenuLevel& l = levels[level];
        if (!l.rect.contains(p)) {
            continue;
        }
        for (size_t i = 0; i < l.rows.size(); ++i) {
            if (l.rows[i].contains(p)) {
                return Hit{level, static_cast<int32_t>(i)};
            }
        }
        // On the panel but on no row, such as its margin. Returning here keeps the panel
        // underneath from being hit.
        return Hit{level, -1};
    }
    return std::nullopt;
}

void PopupMenu::pointerMoved(Point p) {
    const std::optional<Hit> hit = entryAt(p);
    if (!hit) {
        // Leaving the panels clears only the deepest highlight, so open submenus and the entries
        // that own them stay as they are.
        levels.back().hover = -1;
        return;
    }
    MenuLevel& level = levels[hit->level];
    const bool deepest = hit->level + 1 == levels.size();
    if (hit->entry == level.hover && !deepest) {
        return; // moving along the entry that owns the open submenu
    }
    level.hover = hit->entry;
    // Closes the panels above the one under the pointer. Shrinking the vector does not reallocate
    // it, so the reference to the level stays valid.
    levels.resize(hit->level + 1);
    if (hit->entry < 0) {
        return;
    }
    const MenuLevel& parent = levels.back();
    const MenuItem& item = (*parent.entries)[static_cast<size_t>(hit->entry)];
    if (item.kind != MenuItem::Submenu || !item.enabled || item.children.empty()) {
        return;
    }
    const Rect row = parent.rows[static_cast<size_t>(hit->entry)];
    MenuLevel sub;
    sub.entries = &item.children;
    // The panel overlaps its parent by 2 pixels and starts one margin above the row, which puts
    // its first row level with the owning entry: a row at y 105 gives a panel at 100 with its
    // first row at 105.
    sub.anchor = {parent.rect.x + parent.rect.w - 2.0f, row.y - kMargin};
    sub.leftEdge = parent.rect.x + 2.0f;
    // May reallocate levels, so parent must not be used after this. The entries pointers survive,
    // as they point into the items.
    levels.push_back(std::move(sub));
}

bool PopupMenu::covers(Point p) const {
    return std::any_of(levels.begin(), levels.end(),
                       [p](const MenuLevel& level) { return level.rect.contains(p); });
}

// A click outside the panels ends the menu without running anything; one on a margin or an entry
// that cannot be chosen leaves it open.
bool PopupMenu::click(Point p) {
    const std::optional<Hit> hit = entryAt(p);
    if (!hit) {
        return true;
    }
    if (hit->entry < 0) {
        return false;
    }
    const MenuItem& item = (*levels[hit->level].entries)[static_cast<size_t>(hit->entry)];
    if (!choosable(item)) {
        return false;
    }
    // A copy: the action may run code that destroys this menu.
    const std::function<void()> action = item.action;
    // Members and item must not be touched once the action has run. An entry without an action
    // still ends the menu.
    if (action) {
        action();
    }
    return true;
}

} // namespace zel::ui
