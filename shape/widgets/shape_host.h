#pragma once
#include "shape/shape.h"

#include <functional>

namespace zel::ui {

// How the shape widgets reach the selected pattern without owning it: the effect binds these to its pattern
// bank when it builds the editor.
struct ShapeHost {
    // The shape being edited; the widgets change it in place.
    std::function<Shape&()> shape;
    // Renders the edited shape and hands it to the audio thread.
    std::function<void()> changed;
    // The playhead's phase in the round, negative while nothing moves.
    std::function<double()> playhead;
    // Whether Draw mode is on.
    std::function<bool()> drawMode;
};

} // namespace zel::ui
