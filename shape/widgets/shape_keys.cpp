/*
 * Lays out five equal keys in a row and turns a press into a change of the host's shape or a call
 * to toggleDraw. A key's index ties everything together: it gives the position, the label, the lit
 * state and the action. The lit state is read from the host at each draw, so the keys follow
 * changes made elsewhere.
 */
#include "shape/widgets/shape_keys.h"

#include "ui/draw.h"

#include <array>
#include <utility>

namespace zel::ui {
namespace {

// The order is the order on screen and must match kLabels; a new key also needs kKeyCount raised.
enum Key : std::size_t { kCurve, kSteps, kDraw, kHalve, kDouble };

constexpr std::array<const char*, ShapeKeys::kKeyCount> kLabels = {"Curve", "Steps", "Draw", "/ 2", "x 2"};
constexpr float kGap = 8.0f;
constexpr float kHeight = 32.0f;

constexpr const char* kHelpText = "Curve: a line through points. Steps: a row of levels, for gates. Draw: "
                                  "draw the curve by hand. / 2 and x "
                                  "2: half or twice as many steps, the pattern as it was.";

} // namespace

ShapeKeys::ShapeKeys(Rect bounds, ShapeHost host, std::function<void()> toggleDraw)
    : Widget(bounds), shapeHost(std::move(host)), toggleDraw(std::move(toggleDraw)) {}

// The gaps are taken off before dividing: a width of 432 leaves 432 - 32 = 400, so keys are 80
// wide and key 2 starts 176 from the left. The height is fixed and ignores that of the bounds.
Rect ShapeKeys::keyRect(std::size_t key) const {
    const float width = (bounds.w - static_cast<float>(kKeyCount - 1) * kGap) / static_cast<float>(kKeyCount);
    return {bounds.x + static_cast<float>(key) * (width + kGap), bounds.y, width, kHeight};
}

// A position in the gap between two keys belongs to neither, so a press there does nothing.
std::optional<std::size_t> ShapeKeys::keyAt(Point p) const {
    for (std::size_t key = 0; key < kKeyCount; ++key) {
        if (keyRect(key).contains(p)) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<Help> ShapeKeys::help() const {
    return Help{"Curve, Steps, Draw", kHelpText};
}

bool ShapeKeys::active(std::size_t key) const {
    switch (key) {
    case kCurve:
        return shapeHost.shape().kind == ShapeKind::Curve;
    case kSteps:
        return shapeHost.shape().kind == ShapeKind::Steps;
    case kDraw:
        return shapeHost.drawMode();
    // The two step-count keys act once and have no state to show, so they are not lit.
    default:
        return false;
    }
}

void ShapeKeys::draw(NVGcontext* ctx) {
    for (std::size_t key = 0; key < kKeyCount; ++key) {
        const Rect rect = keyRect(key);
        drawKey(ctx, rect, kLabels[key], active(key), hovered && rect.contains(hoverPoint));
    }
}

void ShapeKeys::mouseDown(Point p, bool) {
    if (const auto key = keyAt(p)) {
        press(*key);
    }
}

// Publishes even when nothing changed ("x 2" at 64 steps): publishing an unchanged shape is harmless.
void ShapeKeys::press(std::size_t key) {
    Shape& shape = shapeHost.shape();
    switch (key) {
    case kCurve:
        // Only the kind changes. The curve's points and the step levels both stay stored, so
        // switching back brings the earlier shape back.
        shape.kind = ShapeKind::Curve;
        break;
    case kSteps:
        shape.kind = ShapeKind::Steps;
        break;
    case kDraw:
        toggleDraw();
        // Returns before the publish below, because toggling Draw mode leaves the shape itself
        // untouched.
        return;
    case kHalve:
        shape.halveSteps();
        break;
    case kDouble:
        shape.doubleSteps();
        break;
    default:
        return;
    }
    shapeHost.changed();
}

void ShapeKeys::hover(Point p) {
    hoverPoint = p;
}

} // namespace zel::ui
