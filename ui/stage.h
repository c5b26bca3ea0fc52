#pragma once
#include "plugin/plugin_types.h"
#include "ui/framebuffer.h"
#include "ui/widget.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct NVGcontext;

namespace zel::ui {

class View;

// Something the stage shows. Areas are in the stage's own coordinates, origin at its top left.
class Trace {
public:
    Trace() = default;
    virtual ~Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Takes in new data.
    virtual void update(double dt) = 0;
    // Has something to show or new activity.
    virtual bool active() const = 0;
    // Into the frame.
    virtual void draw(NVGcontext* ctx, Rect area, float glow) = 0;
    // Into the trails framebuffer, which keeps what was drawn and darkens it over time.
    virtual void drawTrail(NVGcontext* ctx, Rect area, float glow) = 0;
};

// The darkening the trails get this frame: 1 with trails off (cleared every frame), else the fade of a time
// constant of trails x 2 seconds over the time since the last darkening; 0 while that is still under 6 %,
// so the time keeps adding up until a step is worth drawing.
float trailDarkening(double sinceFade, float trails);

// The live display under the shape: traces drawn over the trails they leave in an offscreen framebuffer.
// It asks for frames only while there is something to show.
class Stage final : public Widget {
public:
    Stage(View& view, Rect bounds, const DisplaySettings& settings);

    void prepare(NVGcontext* ctx, float scale, double dt) override;
    void draw(NVGcontext* ctx) override;
    bool animating() const override;
    bool hitTestable() const override { return false; }
    std::optional<Help> help() const override;

    template <class T, class... Args>
    T* addTrace(Args&&... args) {
        auto trace = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = trace.get();
        traces.push_back(std::move(trace));
        return raw;
    }

    // The part of prepare that needs no framebuffer: the traces take in new data, and the time the stage
    // still wants frames is renewed while any is active or runs down otherwise. Frozen, nothing happens.
    void takeIn(double dt);
    double fadeSecondsLeft() const { return fadeLeft; }

private:
    bool anyActive() const;
    void renderTrails(NVGcontext* ctx, float scale, double dt);
    Rect area() const { return {0.0f, 0.0f, bounds.w, bounds.h}; }

    FramebufferSlot& framebuffer;
    const DisplaySettings& settings;
    std::vector<std::unique_ptr<Trace>> traces;
    double sinceFade = 0.0;
    double fadeLeft = 0.0;
};

} // namespace zel::ui
