/*
 * Draws help mode over the editor: a shade, outlines round the widgets that offer help, and a card
 * of text. The card explains the View's help target, or shows the about text and a hint when there
 * is no target or it has no help. Text heights are measured first, because the card's height
 * decides where it fits, and the card is painted last so that it covers the outlines. The View is
 * only read here.
 */
#include "ui/help_overlay.h"

#include "ui/draw.h"
#include "ui/view.h"

#include <algorithm>
#include <nanovg.h>
#include <string>

namespace zel::ui {
namespace {

constexpr float kOverlayTop = 48.0f;
constexpr float kCardWidth = 270.0f;
constexpr float kCardMargin = 12.0f;
constexpr const char* kHint = "Point at a control to see what it does.";

void drawOutlines(NVGcontext* ctx, const View& view) {
    for (const auto& widget : view.widgets) {
        if (!widget->help()) {
            continue;
        }
        const bool target = widget.get() == view.helpTarget;
        const float m = target ? 2.0f : 1.0f;
        // The stroke is centred on its path, so half its width is added to keep its inner edge 3
        // px outside the widget: 3.5 for the thin outline, 4 for the target's.
        const float grow = 3.0f + m / 2.0f;
        const Rect b = widget->bounds;
        roundedRectPath(ctx, {b.x - grow, b.y - grow, b.w + 2.0f * grow, b.h + 2.0f * grow}, 4.0f);
        NVGcolor colour = target ? highlightColour() : accentColour();
        colour.a = target ? 1.0f : 0.55f;
        nvgStrokeWidth(ctx, m);
        nvgStrokeColor(ctx, colour);
        nvgStroke(ctx);
    }
}

float bodyHeight(NVGcontext* ctx, const std::string& text) {
    applyStyle(ctx, kBodyStyle);
    nvgTextAlign(ctx, kAlignLeftTop);
    float bounds[4] = {};
    nvgTextBoxBounds(ctx, 0.0f, 0.0f, kBodyWrapWidth, text.c_str(), nullptr, bounds);
    // Only the difference is used, so measuring at the origin without alignedY is enough.
    return bounds[3] - bounds[1];
}

void drawBody(NVGcontext* ctx, float x, float y, const std::string& text, NVGcolor colour) {
    applyStyle(ctx, kBodyStyle);
    nvgFillColor(ctx, colour);
    // Must follow applyStyle, since alignedY works with the font set there; it also sets the
    // alignment that nvgTextBox uses.
    const float top = alignedY(ctx, kBodyStyle.font, kBodyStyle.size, kAlignLeftTop, y);
    nvgTextBox(ctx, x, top, kBodyWrapWidth, text.c_str(), nullptr);
}

} // namespace

void drawHelpOverlay(NVGcontext* ctx, const View& view) {
    const float W = view.size.w;
    const float H = view.size.h;
    nvgBeginPath(ctx);
    // The top 48 px stay unshaded.
    nvgRect(ctx, 0.0f, kOverlayTop, W, H - kOverlayTop);
    nvgFillColor(ctx, colours::kOverlay);
    nvgFill(ctx);
    drawOutlines(ctx, view);

    const Widget* target = view.helpTarget;
    // Kept in a local for the whole function because the title and text references below may point
    // into it.
    const std::optional<Help> help = target != nullptr ? target->help() : std::nullopt;
    const std::string& title = help ? help->title : view.aboutTitle;
    const std::string& text = help ? help->text : view.aboutText;

    const float b = bodyHeight(ctx, text);
    const float e = help ? 0.0f : bodyHeight(ctx, kHint) + 10.0f;
    // 43 is the 31 px above the body plus a 12 px margin below it. With a 36 px body and an 18 px
    // hint the card is 36 + 43 + 28 = 107 px high.
    const float v = b + 43.0f + e;
    float x = (W - kCardWidth) / 2.0f;
    float y = 64.0f;
    if (help) {
        const Rect t = target->bounds;
        x = t.x + t.w / 2.0f - kCardWidth / 2.0f;
        y = t.y + t.h + 10.0f;
        // The card hangs 10 px below the target, and moves to 10 px above it when it would come
        // within 8 px of the bottom edge.
        if (y + v > H - 8.0f) {
            y = t.y - 10.0f - v;
        }
    }
    // 278 is the card's width plus an 8 px margin. In an 800 px wide view, a target centred at 50
    // gives -85, raised to 8, and one centred at 780 gives 645, lowered to 522. When the view is
    // too narrow for both margins, the right one wins.
    x = x > W - 278.0f ? W - 278.0f : std::max(x, 8.0f);
    // The same clamp vertically, with the bottom limit tested first and 56 as the highest
    // position.
    y = y > H - 8.0f - v ? H - 8.0f - v : std::max(y, 56.0f);

    roundedRectPath(ctx, {x, y, kCardWidth, v}, 4.0f);
    nvgFillColor(ctx, colours::kPanel);
    nvgFill(ctx);
    // Inset by half a pixel so that the 1 px border lies wholly inside the filled card.
    roundedRectPath(ctx, {x + 0.5f, y + 0.5f, kCardWidth - 1.0f, v - 1.0f}, 4.0f);
    nvgStrokeWidth(ctx, 1.0f);
    nvgStrokeColor(ctx, colours::kLine);
    nvgStroke(ctx);

    drawLabel(ctx, x + kCardMargin, y + kCardMargin, title, inkColour(), kAlignLeftTop);
    if (!help) {
        if (!view.version.empty()) {
            const float after = x + kCardMargin + labelWidth(ctx, title) + 8.0f;
            drawLabel(ctx, after, y + kCardMargin, view.version, colours::kTextDim, kAlignLeftTop);
        }
        if (!view.makerLine.empty()) {
            drawLabel(ctx, x + kCardWidth - kCardMargin, y + kCardMargin, view.makerLine, colours::kTextDim,
                      kAlignRightTop);
        }
    }
    drawBody(ctx, x + kCardMargin, y + 31.0f, text, colours::kText);
    if (!help) {
        // The 10 px gap matches the one counted in e, so the hint ends at the card's bottom
        // margin.
        drawBody(ctx, x + kCardMargin, y + 31.0f + b + 10.0f, kHint, colours::kTextDim);
    }
}

} // namespace zel::ui
