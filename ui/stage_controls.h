#pragma once
#include "plugin/plugin_types.h"
#include "ui/widget.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zel::ui {

// The next step after the one nearest to the value, wrapping to the first.
float nextSetting(float value, const std::array<float, 3>& steps);

// Three small buttons for the stage: glow, trails and freeze. None changes the sound.
class StageControls final : public Widget {
public:
    enum Button : std::size_t { kGlow = 0, kTrails = 1, kFreeze = 2 };
    static constexpr std::size_t kButtonCount = 3;
    static constexpr float kWidth = 70.0f;
    static constexpr float kHeight = 22.0f;

    StageControls(Rect bounds, DisplaySettings& settings);
    // Where the buttons sit inside a stage: in its top right corner.
    static Rect cornerOf(Rect stage);

    void draw(NVGcontext* ctx) override;
    std::optional<Help> help() const override;
    void mouseDown(Point p, bool fine) override;
    void hover(Point p) override;

    Rect buttonRect(std::size_t button) const;
    std::optional<std::size_t> buttonAt(Point p) const;
    // The tool-tip of a button: the current setting's name.
    std::string_view buttonName(std::size_t button) const;

    // A dark plate behind the buttons.
    bool backdrop = false;

private:
    void drawButtons(NVGcontext* ctx) const;
    void drawGlowIcon(NVGcontext* ctx, Point centre) const;
    void drawTrailsIcon(NVGcontext* ctx, Point centre) const;
    void drawFreezeIcon(NVGcontext* ctx, Point centre) const;
    void drawToolTip(NVGcontext* ctx) const;

    DisplaySettings& settings;
    Point hoverPoint;
};

} // namespace zel::ui
