#pragma once
#include "plugin/menu_item.h"
#include "plugin/plugin_types.h"
#include "ui/geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

struct NVGcontext;

namespace zel::ui {

// One open panel of a popup menu: the menu itself or an open submenu.
struct MenuLevel {
    const std::vector<MenuItem>* entries = nullptr;
    Point anchor;          // where the top left corner wants to be
    float leftEdge = 0.0f; // where a submenu that does not fit on the right ends instead
    Rect rect;             // width 0 until laid out
    std::vector<Rect> rows;
    int32_t hover = -1;
};

// A menu drawn inside the editor. The View holds at most one, sends it the pointer while it is open and
// destroys it when click answers true.
class PopupMenu final {
public:
    PopupMenu(std::vector<MenuItem> items, Point at, EditorSize area);

    void draw(NVGcontext* ctx);
    void pointerMoved(Point p);
    // True when the menu is done.
    bool click(Point p);
    // Whether p lies on one of the open panels as last drawn.
    bool covers(Point p) const;

    const std::vector<MenuLevel>& openLevels() const { return levels; }

private:
    struct Hit {
        size_t level = 0;
        int32_t entry = -1;
    };

    void layout(NVGcontext* ctx, MenuLevel& level, bool first) const;
    void drawLevel(NVGcontext* ctx, const MenuLevel& level) const;
    std::optional<Hit> entryAt(Point p) const;

    std::vector<MenuItem> items;
    std::vector<MenuLevel> levels;
    EditorSize area;
};

} // namespace zel::ui
