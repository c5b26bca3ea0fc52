/*
 * Draws the favourite star with NanoVG: an optional glow first, then the star filled over it.
 */
#include "presets/widgets/preset_star.h"

#include "ui/theme.h"

#include <cmath>

namespace zel::ui {
namespace {

constexpr int kStarPoints = 10;
constexpr float kGlowAlpha = 0.45f;

void starPath(NVGcontext* ctx, float cx, float cy) {
    nvgBeginPath(ctx);
    for (int k = 0; k < kStarPoints; ++k) {
        // Steps of 36 degrees, turned back by 90 so that k = 0 is the tip pointing up, since y
        // grows downwards. Even k are tips, odd k the notches.
        const float angle = static_cast<float>(k) * NVG_PI / 5.0f - NVG_PI / 2.0f;
        const float radius = k % 2 == 0 ? kStarOuterRadius : kStarInnerRadius;
        const float px = cx + radius * std::cos(angle);
        const float py = cy + radius * std::sin(angle);
        if (k == 0)
            nvgMoveTo(ctx, px, py);
        else
            nvgLineTo(ctx, px, py);
    }
    nvgClosePath(ctx);
}

void drawGlow(NVGcontext* ctx, float cx, float cy, NVGcolor colour) {
    NVGcolor inner = colour;
    inner.a = colour.a * kGlowAlpha;
    NVGcolor outer = colour;
    outer.a = 0.0f;
    nvgBeginPath(ctx);
    nvgCircle(ctx, cx, cy, kStarGlowRadius);
    nvgFillPaint(ctx, nvgRadialGradient(ctx, cx, cy, kStarInnerRadius, kStarGlowRadius, inner, outer));
    nvgFill(ctx);
}

} // namespace

void drawStar(NVGcontext* ctx, float cx, float cy, NVGcolor colour, bool on) {
    // The glow begins a path of its own, so it has to be finished before starPath starts the
    // star's.
    if (on)
        drawGlow(ctx, cx, cy, colour);
    starPath(ctx, cx, cy);
    nvgFillColor(ctx, on ? colour : colours::kGrip);
    nvgFill(ctx);
}

} // namespace zel::ui
