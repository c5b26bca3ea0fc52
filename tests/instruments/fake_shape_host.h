#pragma once
#include "shape/widgets/shape_host.h"

namespace zel::ui::testing {

// Stands in for the pattern bank: one shape, and counts of what the widgets asked for.
struct FakeShapeHost {
    Shape shape;
    int published = 0;
    bool drawMode = false;
    int drawToggles = 0;
    double playhead = -1.0;

    ShapeHost host() {
        return {[this]() -> Shape& { return shape; }, [this] { ++published; }, [this] { return playhead; },
                [this] { return drawMode; }};
    }
    void toggleDraw() {
        drawMode = !drawMode;
        ++drawToggles;
    }
};

} // namespace zel::ui::testing
