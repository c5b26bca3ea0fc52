/*
 * Shows one parameter as a dial with a value box and a label, and turns drags, wheel steps, double
 * clicks and typed text into edits of it. Control ties a widget to its parameter; Knob adds the
 * drawing and the input. No value is stored here: drawing and relative edits read it from the
 * plug-in and convert it to a normalised position and back. A drag is one gesture, opened by
 * mouseDown and closed by mouseUp, while the wheel and the double click open and close their own.
 */
#include "plugin/plugin.h"
#include "ui/controls.h"
#include "ui/draw.h"

#include <algorithm>
#include <cmath>
#include <nanovg.h>

namespace zel::ui {
namespace {

constexpr float kStartAngle = 2.3561945f; // 135 degrees: the lower left
constexpr float kSweep = 4.712389f;       // 270 degrees
// kStartAngle + kSweep, 405 degrees: the lower right. It stays above a full turn so that the end
// is larger than the start.
constexpr float kEndAngle = 7.0685835f;
// Half of kTrackWidth is taken off, which puts the outer edge of the stroke at radius 24.
constexpr float kTrackRadius = 24.0f - 1.75f;
constexpr float kTrackWidth = 3.5f;
constexpr float kCapRadius = 15.0f;
constexpr float kMinBoxWidth = 36.0f;
// The typed value's line: the selection behind it and the cursor after it.
constexpr float kEditLineHeight = 14.0f;
constexpr double kDragRange = 220.0;      // pixels for the whole range
constexpr double kFineDragRange = 1400.0; // with Shift or Ctrl
constexpr double kWheelStep = 0.02;
constexpr double kFineWheelStep = 0.004;
// A control that does nothing in the current mode: still legible, plainly set back.
constexpr float kIdleAlpha = 0.38f;

// NanoVG's angles grow clockwise on screen from the right, so position 0.5 gives 270 degrees,
// straight up.
float angleOf(double position) {
    return kStartAngle + static_cast<float>(position) * kSweep;
}

void strokeArc(NVGcontext* ctx, float cx, float cy, float from, float to, NVGcolor colour) {
    nvgBeginPath(ctx);
    nvgArc(ctx, cx, cy, kTrackRadius, from, to, NVG_CW);
    nvgLineCap(ctx, NVG_BUTT);
    nvgStrokeWidth(ctx, kTrackWidth);
    nvgStrokeColor(ctx, colour);
    nvgStroke(ctx);
}

} // namespace

// Keeps a copy of the descriptor. For an unknown id the copy stays at its defaults but still
// carries the requested id, which later calls to the plug-in use.
Control::Control(Plugin& plugin, uint32_t paramId, Rect bounds) : Widget(bounds), plugin(plugin) {
    if (const ParamDescriptor* found = plugin.findParam(paramId)) {
        param = *found;
    }
    param.id = paramId;
}

std::optional<Help> Control::help() const {
    return Help{std::string(param.name), std::string(param.help)};
}

double Control::value() const {
    return plugin.paramValue(param.id);
}

// The alpha remains set in the NanoVG state on return, so this has to come before the drawing it
// should dim. A control without an acts function counts as active.
void Control::dimWhileIdle(NVGcontext* ctx) const {
    if (acts && !acts()) {
        nvgGlobalAlpha(ctx, kIdleAlpha);
    }
}

// Gives the value box a width at once, so that editsTextAt has a box to test before the first
// draw.
Knob::Knob(Plugin& plugin, uint32_t paramId, Rect bounds, std::string label)
    : Control(plugin, paramId, bounds), label(std::move(label)),
      valueBoxWidth(std::min(kMinBoxWidth, bounds.w)) {}

Rect Knob::valueBox() const {
    const float cx = bounds.x + bounds.w / 2.0f;
    return {std::round(cx - valueBoxWidth / 2.0f), bounds.y + kKnobDiameter + 4.0f, std::round(valueBoxWidth),
            kValueBoxHeight};
}

void Knob::draw(NVGcontext* ctx) {
    dimWhileIdle(ctx);
    const float cx = bounds.x + bounds.w / 2.0f;
    drawDial(ctx, cx, bounds.y + kKnobDiameter / 2.0f);

    const double current = value();
    float widest = 0.0f;
    // Measuring the ends and the default along with the current value keeps the box from changing
    // width with most edits. A widest text of 30 gives a box of 46, one of 10 gives the minimum of
    // 36, and the knob's own width caps both.
    for (const double x : {current, param.min, param.max, param.defaultValue}) {
        widest = std::max(widest,
                          textWidth(ctx, plugin.formatParam(param, x), kValueStyle.font, kValueStyle.size));
    }
    valueBoxWidth = std::min(std::max(widest + 16.0f, kMinBoxWidth), bounds.w);
    const Rect box = valueBox();
    roundedRectPath(ctx, box, kKeyRadius);
    nvgFillColor(ctx, colours::kPanel);
    nvgFill(ctx);
    if (editing != nullptr) {
        drawEditField(ctx, box);
    } else {
        drawText(ctx, box.x + box.w / 2.0f, box.y + box.h / 2.0f, plugin.formatParam(param, current),
                 kValueStyle.font, kValueStyle.size, pressed ? highlightColour() : inkColour(),
                 kAlignCentreMiddle);
    }
    const std::string_view shown = label.empty() ? param.name : std::string_view(label);
    const float labelTop = bounds.y + kKnobDiameter + 4.0f + kValueBoxHeight + 4.0f;
    drawLabelIn(ctx, {bounds.x, labelTop, bounds.w, bounds.bottom() - labelTop}, cx, labelTop, shown,
                colours::kTextDim, kAlignCentreTop);
}

void Knob::drawDial(NVGcontext* ctx, float cx, float cy) const {
    const float angle = angleOf(param.toNormalised(value()));
    strokeArc(ctx, cx, cy, kStartAngle, kEndAngle, colours::kLine);
    // Skips the arc at the minimum. An end that rounding put just before the start would otherwise
    // run clockwise almost all the way round.
    if (angle > kStartAngle + 0.001f) {
        strokeArc(ctx, cx, cy, kStartAngle, angle, hovered || pressed ? highlightColour() : accentColour());
    }
    nvgBeginPath(ctx);
    nvgCircle(ctx, cx, cy, kCapRadius);
    nvgFillColor(ctx, colours::kKey);
    nvgFill(ctx);

    // The pointer runs along the angle from 4.5 to 13 pixels from the centre, inside the cap.
    const float dx = std::cos(angle);
    const float dy = std::sin(angle);
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, cx + dx * 0.3f * kCapRadius, cy + dy * 0.3f * kCapRadius);
    nvgLineTo(ctx, cx + dx * (kCapRadius - 2.0f), cy + dy * (kCapRadius - 2.0f));
    nvgLineCap(ctx, NVG_ROUND);
    nvgStrokeWidth(ctx, 2.0f);
    nvgStrokeColor(ctx, colours::kText);
    nvgStroke(ctx);
}

void Knob::drawEditField(NVGcontext* ctx, Rect b) const {
    // The half pixel puts the one-pixel line on pixel centres, which keeps it sharp.
    roundedRectPath(ctx, {b.x + 0.5f, b.y + 0.5f, b.w - 1.0f, b.h - 1.0f}, kKeyRadius);
    nvgStrokeWidth(ctx, 1.0f);
    nvgStrokeColor(ctx, accentColour());
    nvgStroke(ctx);

    // Typed text can be wider than the box and is cut off at its edges.
    nvgScissor(ctx, b.x, b.y, b.w, b.h);
    const std::string& text = editing->text;
    const float width = textWidth(ctx, text, kValueStyle.font, kValueStyle.size);
    const float x0 = std::round(b.x + b.w / 2.0f - width / 2.0f);
    const float y0 = std::round(b.y + b.h / 2.0f - kEditLineHeight / 2.0f);
    if (editing->selectAll && !text.empty()) {
        nvgBeginPath(ctx);
        nvgRect(ctx, x0 - 1.0f, y0, width + 2.0f, kEditLineHeight);
        nvgFillColor(ctx, shadeColour());
        nvgFill(ctx);
    }
    drawText(ctx, x0, b.y + b.h / 2.0f, text, kValueStyle.font, kValueStyle.size, colours::kText,
             kAlignLeftMiddle);
    drawCaret(ctx, x0 + width, y0, kEditLineHeight);
    // Turns clipping off again, because the label drawn next lies below the box.
    nvgResetScissor(ctx);
}

// Takes positions past either end too, since the drag and the wheel add their step without
// limiting the sum.
void Knob::setNormalised(double position) {
    plugin.editParam(param.id, param.fromNormalised(position));
}

void Knob::mouseDown(Point p, bool) {
    lastPoint = p;
    plugin.beginGesture(param.id);
}

// Works from the last point rather than the start of the drag, so switching fine on or off midway
// does not make the value jump. y grows downwards, so moving up raises the value: 22 pixels up add
// 0.1 of the range.
void Knob::mouseDrag(Point p, bool fine) {
    const double d = static_cast<double>(lastPoint.y - p.y) / (fine ? kFineDragRange : kDragRange);
    lastPoint = p;
    setNormalised(param.toNormalised(value()) + d);
}

void Knob::mouseUp() {
    plugin.endGesture(param.id);
}

// One unit of delta moves 2 % of the range, or 0.4 % when fine, so 50 or 250 units cross it.
void Knob::wheel(float delta, bool fine) {
    plugin.beginGesture(param.id);
    setNormalised(param.toNormalised(value()) +
                  static_cast<double>(delta) * (fine ? kFineWheelStep : kWheelStep));
    plugin.endGesture(param.id);
}

void Knob::doubleClick() {
    plugin.beginGesture(param.id);
    plugin.editParam(param.id, param.defaultValue);
    plugin.endGesture(param.id);
}

// Tests the box as sized by the last draw.
bool Knob::editsTextAt(Point p) const {
    return valueBox().contains(p);
}

std::string Knob::editText() const {
    return plugin.formatParam(param, value());
}

void Knob::commitText(std::string_view text) {
    plugin.setParamFromText(param.id, text);
}

} // namespace zel::ui
