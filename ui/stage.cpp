#include "ui/stage.h"

#include "ui/draw.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <algorithm>
#include <cmath>
#include <nanovg.h>

namespace zel::ui {
namespace {

constexpr float kCornerRadius = 4.0f;
constexpr double kFadeSecondsPerTrails = 8.0;  // how long frames go on once nothing is active
constexpr double kTimeConstantPerTrails = 2.0; // Short 0.4 s, Long 1.4 s
constexpr float kSmallestDarkening = 0.06f;

void useAdditiveBlending(NVGcontext* ctx) {
    nvgGlobalCompositeBlendFunc(ctx, NVG_ONE, NVG_ONE);
}

int devicePixels(float scale, float logical) {
    return std::max(1, static_cast<int>(std::roundf(scale * logical)));
}

} // namespace

float trailDarkening(double sinceFade, float trails) {
    if (trails <= 0.0f) {
        return 1.0f;
    }
    const auto a = static_cast<float>(1.0 - std::exp(-sinceFade / (trails * kTimeConstantPerTrails)));
    return a >= kSmallestDarkening ? a : 0.0f;
}

Stage::Stage(View& view, Rect bounds, const DisplaySettings& settings)
    : Widget(bounds), framebuffer(view.nextFramebufferSlot()), settings(settings) {}

std::optional<Help> Stage::help() const {
    return Help{"Stage", "Shows what the plugin does to the sound as it happens."};
}

bool Stage::anyActive() const {
    return std::any_of(traces.begin(), traces.end(), [](const auto& trace) { return trace->active(); });
}

void Stage::takeIn(double dt) {
    if (settings.frozen) {
        return;
    }
    for (const auto& trace : traces) {
        trace->update(dt);
    }
    fadeLeft = anyActive() ? settings.trails * kFadeSecondsPerTrails : std::max(fadeLeft - dt, 0.0);
}

// Frozen, the traces take no data and the trails keep their picture. Without a framebuffer the traces wait
// for a frame that can draw their trail.
void Stage::prepare(NVGcontext* ctx, float scale, double dt) {
    if (settings.frozen) {
        return;
    }
    if (!framebuffer.ensure(ctx, devicePixels(scale, bounds.w), devicePixels(scale, bounds.h))) {
        return;
    }
    takeIn(dt);
    renderTrails(ctx, scale, dt);
}

void Stage::renderTrails(NVGcontext* ctx, float scale, double dt) {
    framebuffer.bind();
    nvgBeginFrame(ctx, bounds.w, bounds.h, scale);
    sinceFade += dt;
    const float darkening = trailDarkening(sinceFade, settings.trails);
    if (darkening > 0.0f) {
        nvgBeginPath(ctx);
        nvgRect(ctx, 0.0f, 0.0f, bounds.w, bounds.h);
        nvgFillColor(ctx, nvgRGBAf(0.0f, 0.0f, 0.0f, darkening));
        nvgFill(ctx);
        sinceFade = 0.0;
    }
    useAdditiveBlending(ctx);
    for (const auto& trace : traces) {
        trace->drawTrail(ctx, area(), settings.glow);
    }
    nvgEndFrame(ctx);
    FramebufferSlot::unbind();
}

// The trails picture is opaque (its framebuffer starts opaque black and every step keeps it so), so the panel
// is drawn only while there is none: under it, only the antialiased rim would show, one level at most.
void Stage::draw(NVGcontext* ctx) {
    roundedRectPath(ctx, bounds, kCornerRadius);
    if (const int image = framebuffer.image(); image != 0) {
        nvgFillPaint(ctx, nvgImagePattern(ctx, bounds.x, bounds.y, bounds.w, bounds.h, 0.0f, image, 1.0f));
    } else {
        nvgFillColor(ctx, colours::kPanel);
    }
    nvgFill(ctx);
    nvgSave(ctx);
    nvgScissor(ctx, bounds.x, bounds.y, bounds.w, bounds.h);
    nvgTranslate(ctx, bounds.x, bounds.y);
    useAdditiveBlending(ctx);
    for (const auto& trace : traces) {
        trace->draw(ctx, area(), settings.glow);
    }
    nvgRestore(ctx);
}

bool Stage::animating() const {
    if (settings.frozen) {
        return false;
    }
    return fadeLeft > 0.0 || anyActive();
}

} // namespace zel::ui
