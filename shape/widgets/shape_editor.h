#pragma once
#include "plugin/plugin_types.h"
#include "shape/widgets/shape_host.h"
#include "ui/widget.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zel::ui {

enum class ShapeDrag : int32_t { Idle = 0, MovePoint = 1, Bend = 2, Draw = 3, Paint = 4 };

// The shape of the selected pattern drawn as a line over the stage, with what it takes away dimmed. On a
// curve a press drags a point, adds one, or bends a segment by its ring; in Draw mode a stroke draws the
// curve by hand; on steps a stroke paints levels. Every change is published at once through the host.
class ShapeEditor final : public Widget {
public:
    ShapeEditor(Rect bounds, ShapeHost host, const DisplaySettings& display);

    void draw(NVGcontext* ctx) override;
    std::optional<Help> help() const override;
    void mouseDown(Point p, bool fine) override;
    void mouseDrag(Point p, bool fine) override;
    void mouseUp() override;
    // On a curve outside Draw mode a double click removes a point or flattens a ring; strokes and painting
    // take every press as a new one.
    bool takesDoubleClick() const override;
    void doubleClick() override;
    void hover(Point p) override;

    // The first point, in index order, within reach of p on screen.
    std::optional<std::size_t> pointAt(Point p) const;
    // The first segment whose ring (at its middle, on the curve) is within reach of p on screen.
    std::optional<std::size_t> ringAt(Point p) const;
    // Shape position (0..1 each) to screen and back; the way back clamps.
    Point toScreen(float x, float y) const;
    Point toShape(Point p) const;

    ShapeDrag dragMode = ShapeDrag::Idle;

private:
    Shape& shape() const { return shapeHost.shape(); }
    void startCurveEdit(Point p);
    void paint(Point p);
    void bendTo(Point p);
    void drawTo(Point p);
    void drawStepGrid(NVGcontext* ctx) const;
    void outlinePath(NVGcontext* ctx) const;
    void drawDimming(NVGcontext* ctx) const;
    void drawLine(NVGcontext* ctx) const;
    void drawHandles(NVGcontext* ctx) const;
    void drawPlayhead(NVGcontext* ctx) const;

    ShapeHost shapeHost;
    const float* glow;
    std::size_t dragIndex = 0;
    float bendStartY = 0.0f;
    float bendStartValue = 0.0f;
    float lastDrawX = 0.0f;
    Point hoverPoint;
};

} // namespace zel::ui
