/*
 * Turns mouse gestures into edits of the host's shape and paints that shape over the widget's
 * bounds. A press picks a drag mode, later moves act according to that mode, and release sets it
 * back to idle. Pointer positions pass through toShape before they reach the shape, while hit
 * tests go the other way and compare screen distances, so reach is the same at any widget size. An
 * edit is followed by the host's changed call, which is what makes it audible. Drawing reads the
 * same live shape and keeps no copy of it.
 */
#include "shape/widgets/shape_editor.h"

#include "ui/draw.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>
#include <nanovg.h>
#include <utility>
#include <vector>

namespace zel::ui {
namespace {

// Larger than the drawn radii below, so a handle can be caught from slightly outside its disc.
constexpr float kReach = 9.0f;             // screen distance within which a point or ring is hit
constexpr float kBendPerPixel = 0.008f;    // 125 px of travel change a bend by 1
// About 0.0039, well above kMinGap, so successive points of a stroke lie further apart than the
// gap the shape enforces.
constexpr float kDrawStep = 1.0f / 256.0f; // smaller moves of a freehand stroke are ignored
constexpr float kLineWidth = 1.75f;
constexpr float kRingRadius = 3.0f;
constexpr float kPointRadius = 3.5f;
constexpr float kPlayheadRadius = 4.5f;
constexpr NVGcolor kGridColour = colours::rgb(47, 43, 40, 0.45f);
constexpr NVGcolor kDimColour = colours::rgb(0, 0, 0, 0.55f);
constexpr NVGcolor kRingFill = colours::rgb(5, 5, 5);

constexpr const char* kHelpText = "The volume over one round; what the shape takes away is dimmed. Curve: "
                                  "drag a point, press anywhere for a "
                                  "new one, double-click to remove one, drag a ring up or down to bend its "
                                  "line. Steps: drag across them to "
                                  "paint. Line the dips up with the kick behind them.";

float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The step under a shape position.
std::size_t stepIndex(const Shape& shape, float x) {
    // The cast rounds down: with 16 steps, x = 0.53 gives 8.48 and so step 8. At x = 1 the product
    // is 16, one past the last step, and the min brings it back to 15. Relies on stepCount being
    // at least 1, since 0 - 1 would wrap around.
    const auto k = static_cast<std::size_t>(static_cast<float>(shape.stepCount) * x);
    return std::min<std::size_t>(k, shape.stepCount - 1);
}

// Middle of the segment in x only; callers take the height from valueAt, which keeps the ring on
// the bent curve. Needs segment + 1 < pointCount.
float ringX(const Shape& shape, std::size_t segment) {
    return (shape.points[segment].x + shape.points[segment + 1].x) / 2.0f;
}

// Source and destination are added at full weight, so overlapping light gets brighter. The setting
// stays in the context, so each user switches back to NVG_SOURCE_OVER after its stroke or fill.
void useAdditiveBlending(NVGcontext* ctx) {
    nvgGlobalCompositeBlendFunc(ctx, NVG_ONE, NVG_ONE);
}

} // namespace

// Keeps a pointer to the glow value, not a copy: a changed setting shows at the next draw, and the
// display settings must outlive the editor.
ShapeEditor::ShapeEditor(Rect bounds, ShapeHost host, const DisplaySettings& display)
    : Widget(bounds), shapeHost(std::move(host)), glow(&display.glow) {}

// Screen y grows downward, so gain 1 maps to the top edge and gain 0 to the bottom.
Point ShapeEditor::toScreen(float x, float y) const {
    return {bounds.x + x * bounds.w, bounds.y + (1.0f - y) * bounds.h};
}

// An empty rectangle gives 0 instead of dividing by zero. The clamp lets a drag continue outside
// the widget and hold the shape at its edge.
Point ShapeEditor::toShape(Point p) const {
    const float x = bounds.w > 0.0f ? (p.x - bounds.x) / bounds.w : 0.0f;
    const float y = bounds.h > 0.0f ? 1.0f - (p.y - bounds.y) / bounds.h : 0.0f;
    return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

// The lower index wins where two points are both in reach, even if the later one is nearer.
std::optional<std::size_t> ShapeEditor::pointAt(Point p) const {
    const Shape& s = shape();
    for (std::size_t i = 0; i < s.pointCount; ++i) {
        if (distance(toScreen(s.points[i].x, s.points[i].y), p) <= kReach) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> ShapeEditor::ringAt(Point p) const {
    const Shape& s = shape();
    for (std::size_t i = 0; i + 1 < s.pointCount; ++i) {
        const float x = ringX(s, i);
        if (distance(toScreen(x, s.valueAt(x)), p) <= kReach) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<Help> ShapeEditor::help() const {
    return Help{"Shape", kHelpText};
}

// The steps check comes first, so Draw mode has no effect on a shape of steps. In Draw mode the
// press itself lays a point, using the same x for both ends of the stroke, and lastDrawX is where
// the next piece begins.
void ShapeEditor::mouseDown(Point p, bool) {
    Shape& s = shape();
    if (s.kind == ShapeKind::Steps) {
        dragMode = ShapeDrag::Paint;
        paint(p);
        return;
    }
    if (shapeHost.drawMode()) {
        const Point at = toShape(p);
        dragMode = ShapeDrag::Draw;
        lastDrawX = at.x;
        s.drawStroke(at.x, at.x, at.y);
        shapeHost.changed();
        return;
    }
    startCurveEdit(p);
}

// Points win over rings, and only empty space adds a point.
void ShapeEditor::startCurveEdit(Point p) {
    // Grabbing an existing point or ring alters nothing yet, so neither branch publishes.
    if (const auto point = pointAt(p)) {
        dragIndex = *point;
        dragMode = ShapeDrag::MovePoint;
        return;
    }
    Shape& s = shape();
    if (const auto ring = ringAt(p)) {
        dragIndex = *ring;
        // The bend is later computed from this press position and start value, not added up from
        // move to move.
        bendStartY = p.y;
        bendStartValue = s.points[*ring].bend;
        dragMode = ShapeDrag::Bend;
        return;
    }
    const Point at = toShape(p);
    const int added = s.insertPoint(at.x, at.y);
    // Tested before the cast, because -1 as a size_t would become a huge index. The drag mode is
    // left as it was, idle after the last release, so dragging on does nothing.
    if (added < 0) {
        return;
    }
    // The new point is held at once, so one press can both add and place it.
    dragIndex = static_cast<std::size_t>(added);
    dragMode = ShapeDrag::MovePoint;
    shapeHost.changed();
}

void ShapeEditor::mouseDrag(Point p, bool) {
    switch (dragMode) {
    case ShapeDrag::MovePoint: {
        const Point at = toShape(p);
        // The shape keeps x strictly increasing, so a dragged point cannot pass its neighbour and
        // dragIndex goes on naming the same point.
        shape().movePoint(dragIndex, at.x, at.y);
        shapeHost.changed();
        break;
    }
    case ShapeDrag::Bend:
        bendTo(p);
        break;
    case ShapeDrag::Draw:
        drawTo(p);
        break;
    case ShapeDrag::Paint:
        paint(p);
        break;
    case ShapeDrag::Idle:
        break;
    }
}

// Dragging up bulges the segment upward whichever way it runs.
void ShapeEditor::bendTo(Point p) {
    Shape& s = shape();
    if (dragIndex + 1 >= s.pointCount) {
        return; // the pattern changed under the drag
    }
    // Read again at each move; equal heights count as rising.
    const bool falls = s.points[dragIndex + 1].y < s.points[dragIndex].y;
    const float sign = falls ? -1.0f : 1.0f;
    // Moving up makes bendStartY - p.y positive. From a bend of 0.5, 50 px up gives 0.5 + 0.4 =
    // 0.9 on a rising segment and 0.1 on a falling one. Travel beyond the limit counts too: 100 px
    // up asks for 1.3 and is held at 1, and the pointer must come back 37.5 px before the bend
    // moves again.
    s.setBend(dragIndex, bendStartValue + (bendStartY - p.y) * sign * kBendPerPixel);
    shapeHost.changed();
}

void ShapeEditor::drawTo(Point p) {
    const Point at = toShape(p);
    // lastDrawX stays put when a move is ignored, so slow movement adds up until it is wide
    // enough. Only x counts: a purely vertical move lays no point.
    if (std::fabs(at.x - lastDrawX) < kDrawStep) {
        return;
    }
    shape().drawStroke(lastDrawX, at.x, at.y);
    lastDrawX = at.x;
    shapeHost.changed();
}

// Only the step under the pointer: a fast stroke may skip steps.
void ShapeEditor::paint(Point p) {
    Shape& s = shape();
    const Point at = toShape(p);
    s.setLevel(stepIndex(s, at.x), at.y);
    shapeHost.changed();
}

// Nothing to publish here, since each edit was published as it was made.
void ShapeEditor::mouseUp() {
    dragMode = ShapeDrag::Idle;
}

bool ShapeEditor::takesDoubleClick() const {
    return shape().kind == ShapeKind::Curve && !shapeHost.drawMode();
}

// The first press of a double click on empty space added a point there; this press finds it and removes it.
void ShapeEditor::doubleClick() {
    if (!takesDoubleClick()) {
        return;
    }
    Shape& s = shape();
    // The call brings no position, so the last one given to hover is used. Points are tried before
    // rings, in the same order as for a press.
    if (const auto point = pointAt(hoverPoint)) {
        s.removePoint(*point);
    } else if (const auto ring = ringAt(hoverPoint)) {
        s.setBend(*ring, 0.0f);
    } else {
        // Nothing was hit, so nothing is published.
        return;
    }
    shapeHost.changed();
}

void ShapeEditor::hover(Point p) {
    hoverPoint = p;
}

// Later layers cover earlier ones: the dimming also darkens the grid above the line, and the
// playhead lies on top of the handles. Save and restore keep the scissor from leaking into other
// widgets; it also cuts handles off at the bounds.
void ShapeEditor::draw(NVGcontext* ctx) {
    nvgSave(ctx);
    nvgScissor(ctx, bounds.x, bounds.y, bounds.w, bounds.h);
    drawStepGrid(ctx);
    drawDimming(ctx);
    drawLine(ctx);
    if (shape().kind == ShapeKind::Curve) {
        drawHandles(ctx);
    }
    drawPlayhead(ctx);
    nvgRestore(ctx);
}

// Drawn for curves too: it shows the pairs of steps that swing moves.
void ShapeEditor::drawStepGrid(NVGcontext* ctx) const {
    const std::uint64_t steps = shape().stepCount;
    nvgBeginPath(ctx);
    // Starts at 1 because the left and right edges get no line: 16 steps give 15 lines. All of
    // them go into one path and are stroked once.
    for (std::uint64_t i = 1; i < steps; ++i) {
        const float x = bounds.x + static_cast<float>(i) / static_cast<float>(steps) * bounds.w;
        nvgMoveTo(ctx, x, bounds.y);
        nvgLineTo(ctx, x, bounds.bottom());
    }
    nvgStrokeColor(ctx, kGridColour);
    nvgStrokeWidth(ctx, 1.0f);
    nvgStroke(ctx);
}

// Continues the current path along the shape: straight pieces two pixels wide for a curve, a staircase for
// steps.
void ShapeEditor::outlinePath(NVGcontext* ctx) const {
    // The caller must have begun the path and set its first point, as only nvgLineTo is used here.
    // In the staircase the upright edges come from joining the right end of one step to the left
    // end of the next at the same x.
    const Shape& s = shape();
    if (s.kind == ShapeKind::Steps) {
        const auto steps = static_cast<float>(s.stepCount);
        for (std::uint64_t i = 0; i < s.stepCount; ++i) {
            const Point left = toScreen(static_cast<float>(i) / steps, s.levels[i]);
            const Point right = toScreen(static_cast<float>(i + 1) / steps, s.levels[i]);
            nvgLineTo(ctx, left.x, left.y);
            nvgLineTo(ctx, right.x, right.y);
        }
        return;
    }
    // A width of 600 gives 300 pieces. The max keeps very narrow bounds from dividing by zero, and
    // the loop includes the last index so that the line reaches x = 1.
    const int pieces = std::max(1, static_cast<int>(bounds.w * 0.5f));
    for (int i = 0; i <= pieces; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(pieces);
        const Point at = toScreen(x, s.valueAt(x));
        nvgLineTo(ctx, at.x, at.y);
    }
}

// What the shape takes away, the part above the line, is darkened.
void ShapeEditor::drawDimming(NVGcontext* ctx) const {
    nvgBeginPath(ctx);
    // The outline runs left to right between the two top corners, which closes the area above the
    // line.
    nvgMoveTo(ctx, bounds.x, bounds.y);
    outlinePath(ctx);
    nvgLineTo(ctx, bounds.right(), bounds.y);
    nvgClosePath(ctx);
    nvgFillColor(ctx, kDimColour);
    nvgFill(ctx);
}

void ShapeEditor::drawLine(NVGcontext* ctx) const {
    const Shape& s = shape();
    const float first = s.kind == ShapeKind::Steps ? s.levels[0] : s.valueAt(0.0f);
    const Point start = toScreen(0.0f, first);
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, start.x, start.y);
    outlinePath(ctx);
    useAdditiveBlending(ctx);
    strokeWithGlow(ctx, accentColour(), kLineWidth, *glow);
    // Must be undone here: the handles drawn next need normal blending, and nvgRestore comes only
    // at the end of draw.
    nvgGlobalCompositeOperation(ctx, NVG_SOURCE_OVER);
}

void ShapeEditor::drawHandles(NVGcontext* ctx) const {
    const Shape& s = shape();
    const NVGcolor accent = accentColour();
    // One ring fewer than points, as the last point starts no segment. Rings are drawn first so
    // that a point covers a ring it overlaps, matching which of them a press takes.
    for (std::size_t i = 0; i + 1 < s.pointCount; ++i) {
        const float x = ringX(s, i);
        const Point ring = toScreen(x, s.valueAt(x));
        nvgBeginPath(ctx);
        nvgCircle(ctx, ring.x, ring.y, kRingRadius);
        nvgFillColor(ctx, kRingFill);
        nvgFill(ctx);
        nvgStrokeColor(ctx, accent);
        nvgStrokeWidth(ctx, 1.0f);
        nvgStroke(ctx);
    }
    for (std::size_t i = 0; i < s.pointCount; ++i) {
        const Point point = toScreen(s.points[i].x, s.points[i].y);
        nvgBeginPath(ctx);
        nvgCircle(ctx, point.x, point.y, kPointRadius);
        nvgFillColor(ctx, accent);
        nvgFill(ctx);
    }
}

// Absent while nothing moves (the host stopped, or a trigger waits).
void ShapeEditor::drawPlayhead(NVGcontext* ctx) const {
    const double phase = shapeHost.playhead();
    // Written as a negation so that NaN is turned away together with negative phases.
    if (!(phase >= 0.0)) {
        return;
    }
    const float x = std::min(static_cast<float>(phase), 1.0f);
    const Point at = toScreen(x, shape().valueAt(x));
    const NVGcolor colour = withAlpha(accentColour(), litAlpha(*glow));
    nvgBeginPath(ctx);
    nvgCircle(ctx, at.x, at.y, kPlayheadRadius);
    useAdditiveBlending(ctx);
    nvgFillColor(ctx, colour);
    nvgFill(ctx);
    nvgGlobalCompositeOperation(ctx, NVG_SOURCE_OVER);
}

} // namespace zel::ui
