#pragma once

struct NVGcontext;

namespace zel::ui {

class View;

// Dims the editor below the header, outlines every widget with a help text and shows the card of the
// View's help target (or the plug-in's own card).
void drawHelpOverlay(NVGcontext* ctx, const View& view);

} // namespace zel::ui
