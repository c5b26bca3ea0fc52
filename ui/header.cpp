/*
 * Draws the strip at the top of the editor and handles its two keys, help and zoom. The left side
 * is laid out from left to right, each part starting where the one before it ended, while the keys
 * are placed from the right edge. Drawing and clicking use the same rectangle methods, so a key's
 * visible place and its click area stay together. The help key changes state in the View, and the
 * zoom key asks the Plugin for the next step.
 */
#include "plugin/number_text.h"
#include "plugin/plugin.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/glyph.h"
#include "ui/view.h"

#include <array>
#include <nanovg.h>

namespace zel::ui {
namespace {

constexpr float kEdgeMargin = 16.0f;
constexpr float kHelpKeyWidth = 32.0f;
constexpr float kZoomKeyWidth = 56.0f;
constexpr float kMarkSize = 24.0f;
constexpr float kEmblemSize = 16.0f;
// Between the mark and the titles, and between the maker's and the product's name.
constexpr float kTitleGap = 10.0f;
// The names sit this far above the header's middle, the version line this far below it.
constexpr float kNameRise = 6.0f;
constexpr float kCreditDrop = 9.0f;
constexpr float kCreditSize = 9.0f;
constexpr std::array<double, 4> kZoomSteps{0.75, 1.0, 1.5, 2.0};
constexpr const char* kMakerMark = "VEMKO";
constexpr NVGcolor kEmblemColour = colours::rgb(243, 126, 99);

void fillCurrentPath(NVGcontext* ctx) {
    nvgFillColor(ctx, kEmblemColour);
    nvgFill(ctx);
}

// The maker's emblem for plug-ins without a mark of their own: four shapes on a 2 by 2 grid.
void drawEmblem(NVGcontext* ctx, float x, float y, float size) {
    // The emblem is designed on a 12 by 12 unit grid: cells of 4.6 units start at 1 and 6.4,
    // leaving a gap of 0.8. At size 16 a unit is about 1.33 px.
    const float u = size / 12.0f;
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + u, y + u, 4.6f * u, 4.6f * u, 0.4f * u);
    fillCurrentPath(ctx);

    const float qx = x + 6.4f * u;
    const float qy = y + 5.6f * u;
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, qx, qy);
    // A quarter disc whose corner is the cell's bottom left. Starting at that corner makes the arc
    // join to it, and closing the path completes the wedge from straight up round to the right.
    nvgArc(ctx, qx, qy, 4.6f * u, -NVG_PI / 2.0f, 0.0f, NVG_CW);
    nvgClosePath(ctx);
    fillCurrentPath(ctx);

    nvgBeginPath(ctx);
    nvgCircle(ctx, x + 3.3f * u, y + 8.7f * u, 2.3f * u);
    fillCurrentPath(ctx);

    // The radius is half the side, so this cell comes out round. roundedRectPath begins the path
    // itself.
    roundedRectPath(ctx, {x + 6.4f * u, y + 6.4f * u, 4.6f * u, 4.6f * u}, 2.3f * u);
    fillCurrentPath(ctx);
}

std::string creditLine(const Plugin& plugin) {
    const char* version = plugin.identity().version;
    // Adding a null pointer to a std::string is undefined, so a missing version gives an empty
    // line.
    if (version == nullptr) {
        return {};
    }
    return std::string("Version ") + version;
}

} // namespace

double nextZoomStep(double zoom) {
    for (const double step : kZoomSteps) {
        // The margin keeps a zoom slightly under a step from selecting that same step: 0.995 goes
        // on to 1.5, not 1.0. Values between steps go to the next larger one, 1.2 to 1.5, and from
        // 2.0 the choice wraps round to 0.75.
        if (step > zoom + 0.01) {
            return step;
        }
    }
    return kZoomSteps.front();
}

std::string zoomLabel(double zoom) {
    return fixedText(zoom * 100.0, 0) + " %";
}

Header::Header(Plugin& plugin, View& view, Rect bounds) : Widget(bounds), plugin(plugin), view(view) {
    // A null name is skipped, and productName keeps its initial value.
    if (const char* name = plugin.identity().name) {
        productName = name;
    }
}

Rect Header::zoomKeyRect() const {
    return {bounds.x + bounds.w - kEdgeMargin - kZoomKeyWidth, bounds.y + (bounds.h - kKeyHeight) / 2.0f,
            kZoomKeyWidth, kKeyHeight};
}

Rect Header::helpKeyRect() const {
    // Derived from the zoom key, so moving or resizing that key carries this one along.
    const Rect zoom = zoomKeyRect();
    return {zoom.x - kKeyGap - kHelpKeyWidth, zoom.y, kHelpKeyWidth, kKeyHeight};
}

void Header::draw(NVGcontext* ctx) {
    // Half a pixel up puts the centre of the 1 px line in the middle of the last pixel row, which
    // keeps it sharp at whole coordinates.
    const float bottom = bounds.y + bounds.h - 0.5f;
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, bounds.x, bottom);
    nvgLineTo(ctx, bounds.x + bounds.w, bottom);
    nvgStrokeWidth(ctx, 1.0f);
    nvgStrokeColor(ctx, colours::kLine);
    nvgStroke(ctx);

    const float m = bounds.y + bounds.h / 2.0f;
    // Follows the mark actually drawn, so the titles start 50 px from the left edge with a logo
    // and 42 px with the emblem.
    float s = kEmblemSize;
    if (!plugin.logo.empty()) {
        s = kMarkSize;
        glyph::drawGlyph(ctx, {bounds.x + kEdgeMargin, m - kMarkSize / 2.0f, kMarkSize, kMarkSize},
                         plugin.logo, accentColour(), 0.5f);
    } else {
        drawEmblem(ctx, bounds.x + kEdgeMargin, m - kEmblemSize / 2.0f, kEmblemSize);
    }
    drawTitles(ctx, bounds.x + kEdgeMargin + s + kTitleGap, m);

    const Rect help = helpKeyRect();
    const Rect zoom = zoomKeyRect();
    drawKey(ctx, help, "?", view.helpMode, keyHot(help));
    drawKey(ctx, zoom, zoomLabel(plugin.zoom), false, keyHot(zoom));
}

void Header::drawTitles(NVGcontext* ctx, float x, float middle) const {
    const TextStyle& style = kHeaderStyle;
    const float names = middle - kNameRise;
    // drawText returns the advance, which places the product name after the maker's name without
    // measuring it separately.
    const float mark = drawText(ctx, x, names, kMakerMark, style.font, style.size, colours::kTextDim,
                                kAlignLeftMiddle, style.spacing);
    drawText(ctx, x + mark + kTitleGap, names, toUpper(productName), style.font, style.size, inkColour(),
             kAlignLeftMiddle, style.spacing);
    drawText(ctx, x, middle + kCreditDrop, toUpper(creditLine(plugin)), kValueStyle.font, kCreditSize,
             colours::kTextDim, kAlignLeftMiddle, 1.0f);
}

void Header::mouseDown(Point p, bool) {
    if (helpKeyRect().contains(p)) {
        // Switching either way also forgets the pointed-at control and closes an open menu, so no
        // old target shows when help is turned on again.
        view.helpMode = !view.helpMode;
        view.helpTarget = nullptr;
        view.closeMenu();
    } else if (zoomKeyRect().contains(p)) {
        plugin.setZoom(nextZoomStep(plugin.zoom));
    }
}

} // namespace zel::ui
