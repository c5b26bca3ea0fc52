/*
 * Three buttons edit a DisplaySettings held by reference, so a press takes effect wherever else
 * that object is read. Glow and trails are stored as plain floats; settingIndex turns the value
 * back into a step for the icon, the name and the next press alike, which keeps the three in
 * agreement. buttonRect is the one source of the layout: hit tests, button faces and icons derive
 * from it. hover only remembers the pointer position, which draw combines with the hovered flag to
 * light a button and show its tool-tip.
 */
#include "ui/stage_controls.h"

#include "ui/draw.h"
#include "ui/theme.h"

#include <cmath>
#include <nanovg.h>
#include <numbers>

namespace zel::ui {
namespace {

constexpr float kWidth = StageControls::kWidth;
constexpr float kHeight = StageControls::kHeight;
constexpr float kInset = 6.0f;        // from the stage's top right corner
constexpr float kButtonPitch = 24.0f; // a button and the gap after it
constexpr float kRadius = 4.0f;
// Both sides together: the label ends 8 short of the box's right edge, which leaves the other 8 on
// its left.
constexpr float kToolTipPadding = 16.0f;

// Both name lists are indexed by settingIndex, so their order must follow kGlowSteps and
// kTrailsSteps.
constexpr std::array<std::string_view, 3> kGlowNames = {"Glow Off", "Glow Soft", "Glow Bright"};
constexpr std::array<std::string_view, 3> kTrailsNames = {"Trails Off", "Trails Short", "Trails Long"};

constexpr const char* kHelpText =
    "How the display looks; none of it changes the sound. Glow: how far lit lines glow - Off, Soft, Bright. "
    "Trails: how long what moved stays visible - Off, Short, Long. Each press goes one step on. Freeze holds "
    "the picture, the sound goes on.";

NVGcolor iconColour(bool lit) {
    return lit ? accentColour() : withAlpha(colours::kTextDim, 0.55f);
}

Point centreOf(Rect rect) {
    return {rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f};
}

} // namespace

// The modulo wraps the last step: index 2 gives (2 + 1) % 3 = 0.
float nextSetting(float value, const std::array<float, 3>& steps) {
    return steps[(settingIndex(value, steps) + 1) % steps.size()];
}

StageControls::StageControls(Rect bounds, DisplaySettings& settings) : Widget(bounds), settings(settings) {}

// For a stage at x 0 that is 400 wide, the left edge is 400 - 6 - 70 = 324.
Rect StageControls::cornerOf(Rect stage) {
    return {stage.right() - kInset - kWidth, stage.y + kInset, kWidth, kHeight};
}

std::optional<Help> StageControls::help() const {
    return Help{"Glow, Trails, Freeze", kHelpText};
}

// Squares of 22 at a pitch of 24: the third spans 48 to 70 and so ends exactly at kWidth. A change
// of pitch, height or button count needs a new kWidth.
Rect StageControls::buttonRect(std::size_t button) const {
    return {bounds.x + kButtonPitch * static_cast<float>(button), bounds.y, kHeight, kHeight};
}

// The gaps of 2 between the buttons belong to none of them: a press there changes nothing and no
// tool-tip shows.
std::optional<std::size_t> StageControls::buttonAt(Point p) const {
    for (std::size_t button = 0; button < kButtonCount; ++button) {
        if (buttonRect(button).contains(p)) {
            return button;
        }
    }
    return std::nullopt;
}

std::string_view StageControls::buttonName(std::size_t button) const {
    switch (button) {
    case kGlow:
        return kGlowNames[settingIndex(settings.glow, kGlowSteps)];
    case kTrails:
        return kTrailsNames[settingIndex(settings.trails, kTrailsSteps)];
    default:
        return settings.frozen ? "Frozen" : "Freeze";
    }
}

void StageControls::mouseDown(Point p, bool) {
    const auto button = buttonAt(p);
    if (!button) {
        return;
    }
    switch (*button) {
    case kGlow:
        settings.glow = nextSetting(settings.glow, kGlowSteps);
        break;
    case kTrails:
        settings.trails = nextSetting(settings.trails, kTrailsSteps);
        break;
    // buttonAt yields only 0 to 2, so this case is kFreeze.
    default:
        settings.frozen = !settings.frozen;
        break;
    }
}

void StageControls::hover(Point p) {
    hoverPoint = p;
}

void StageControls::draw(NVGcontext* ctx) {
    if (backdrop) {
        // The plate reaches 6 past the buttons at the top and right, as far as kInset, so with
        // bounds from cornerOf it meets the stage's edges; at the left and bottom it reaches 2.
        roundedRectPath(ctx, {bounds.x - 2.0f, bounds.y - 6.0f, bounds.w + 8.0f, bounds.h + 8.0f}, kRadius);
        nvgFillColor(ctx, colours::kPanel);
        nvgFill(ctx);
    }
    drawButtons(ctx);
    drawGlowIcon(ctx, centreOf(buttonRect(kGlow)));
    drawTrailsIcon(ctx, centreOf(buttonRect(kTrails)));
    drawFreezeIcon(ctx, centreOf(buttonRect(kFreeze)));
    drawToolTip(ctx);
}

void StageControls::drawButtons(NVGcontext* ctx) const {
    for (std::size_t button = 0; button < kButtonCount; ++button) {
        const Rect rect = buttonRect(button);
        roundedRectPath(ctx, rect, kRadius);
        // hoverPoint keeps its last value after the pointer has left, so it counts only together
        // with hovered.
        nvgFillColor(ctx, hovered && rect.contains(hoverPoint) ? colours::kKeyHover : colours::kPanel);
        nvgFill(ctx);
    }
}

// A ring with none, four or eight rays.
void StageControls::drawGlowIcon(NVGcontext* ctx, Point centre) const {
    const std::size_t index = settingIndex(settings.glow, kGlowSteps);
    const NVGcolor colour = iconColour(index > 0);
    nvgBeginPath(ctx);
    nvgCircle(ctx, centre.x, centre.y, 3.5f);
    // The ring is drawn with the very glow being set, so the icon previews it.
    strokeWithGlow(ctx, colour, 1.5f, settings.glow);
    if (index == 0) {
        return;
    }
    const std::size_t rays = 4 * index;
    nvgBeginPath(ctx);
    for (std::size_t k = 0; k < rays; ++k) {
        const float angle =
            static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / static_cast<float>(rays);
        const float dx = std::cos(angle);
        const float dy = std::sin(angle);
        nvgMoveTo(ctx, centre.x + dx * 6.0f, centre.y + dy * 6.0f);
        nvgLineTo(ctx, centre.x + dx * 8.0f, centre.y + dy * 8.0f);
    }
    nvgStrokeColor(ctx, colour);
    nvgStrokeWidth(ctx, 1.25f);
    nvgStroke(ctx);
}

// One dot, or a row of fading, shrinking dots for the length of the trails.
void StageControls::drawTrailsIcon(NVGcontext* ctx, Point centre) const {
    const std::size_t index = settingIndex(settings.trails, kTrailsSteps);
    const NVGcolor colour = iconColour(index > 0);
    // Runs to index inclusive, leftwards: for index 2 the dots lie at +5, 0 and -5 with radii 2.5,
    // 2 and 1.5 and alphas 1, 0.7 and 0.4.
    for (std::size_t j = 0; j <= index; ++j) {
        const auto step = static_cast<float>(j);
        nvgBeginPath(ctx);
        nvgCircle(ctx, centre.x + 5.0f - 5.0f * step, centre.y, 2.5f - 0.5f * step);
        // withAlpha replaces the alpha rather than scaling it, so the single unlit dot skips it to
        // keep the dimming from iconColour.
        nvgFillColor(ctx, index > 0 ? withAlpha(colour, 1.0f - 0.3f * step) : colour);
        nvgFill(ctx);
    }
}

// Two bars, as a pause sign.
void StageControls::drawFreezeIcon(NVGcontext* ctx, Point centre) const {
    nvgBeginPath(ctx);
    nvgRect(ctx, centre.x - 4.0f, centre.y - 5.0f, 3.0f, 10.0f);
    nvgRect(ctx, centre.x + 1.0f, centre.y - 5.0f, 3.0f, 10.0f);
    nvgFillColor(ctx, iconColour(settings.frozen));
    nvgFill(ctx);
}

void StageControls::drawToolTip(NVGcontext* ctx) const {
    if (!hovered) {
        return;
    }
    const auto button = buttonAt(hoverPoint);
    if (!button) {
        return;
    }
    const std::string_view name = buttonName(*button);
    const float width = labelWidth(ctx, name) + kToolTipPadding;
    // The box lies outside the bounds and grows leftwards with the name. The View draws a hovered
    // widget live, so the tool-tip does not end up in its static layer.
    const Rect box{bounds.x - kInset - width, bounds.y, width, bounds.h};
    roundedRectPath(ctx, box, kRadius);
    nvgFillColor(ctx, colours::kPanel);
    nvgFill(ctx);
    drawLabel(ctx, box.right() - 8.0f, box.y + box.h / 2.0f, name, colours::kText, kAlignRightMiddle);
}

} // namespace zel::ui
