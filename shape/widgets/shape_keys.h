#pragma once
#include "shape/widgets/shape_host.h"
#include "ui/widget.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace zel::ui {

// The row of five keys over the shape editor: "Curve", "Steps", "Draw", "/ 2" and "x 2".
class ShapeKeys final : public Widget {
public:
    static constexpr std::size_t kKeyCount = 5;

    ShapeKeys(Rect bounds, ShapeHost host, std::function<void()> toggleDraw);

    void draw(NVGcontext* ctx) override;
    std::optional<Help> help() const override;
    void mouseDown(Point p, bool fine) override;
    void hover(Point p) override;

    Rect keyRect(std::size_t key) const;
    // The key containing p.
    std::optional<std::size_t> keyAt(Point p) const;

private:
    bool active(std::size_t key) const;
    void press(std::size_t key);

    ShapeHost shapeHost;
    std::function<void()> toggleDraw;
    Point hoverPoint;
};

} // namespace zel::ui
