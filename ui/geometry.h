#pragma once

namespace zel::ui {

// Editor geometry is in logical pixels; the origin is the editor's top left corner and y grows downwards.
struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    // Half-open: the left and top edges belong to the rectangle, the right and bottom edges do not.
    bool contains(Point p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    // Whether the two overlap or come closer than `margin` (for what is drawn just outside).
    bool intersects(const Rect& o, float margin = 0.0f) const {
        return x < o.x + o.w + margin && o.x < x + w + margin && y < o.y + o.h + margin &&
               o.y < y + h + margin;
    }
    float right() const { return x + w; }
    float bottom() const { return y + h; }
};

} // namespace zel::ui
