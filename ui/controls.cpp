/*
 * Draws simple keys and numbered section panels, and pairs a toggle with a knob in one column.
 * Painting goes through the shared helpers in ui/draw.h.
 */
#include "ui/controls.h"

#include "plugin/number_text.h"
#include "ui/draw.h"
#include "ui/view.h"

#include <nanovg.h>

namespace zel::ui {

Button::Button(Rect bounds, std::string label, std::string helpText, std::function<void()> action)
    : Widget(bounds), label(std::move(label)), helpText(std::move(helpText)), action(std::move(action)) {}

void Button::draw(NVGcontext* ctx) {
    drawKey(ctx, bounds, label, pressed, hovered);
}

// Runs on the press, not the release; an empty action is skipped, since calling an empty
// std::function throws.
void Button::mouseDown(Point, bool) {
    if (action) {
        action();
    }
}

Field::Field(Rect bounds, std::string title, int sectionNumber)
    : Widget(bounds), title(std::move(title)), number(paddedInteger(sectionNumber, 2)) {}

void Field::draw(NVGcontext* ctx) {
    roundedRectPath(ctx, bounds, kSectionRadius);
    nvgFillColor(ctx, colours::kSection);
    nvgFill(ctx);
    const float y = bounds.y + 13.0f;
    drawLabel(ctx, bounds.x + kSectionInset, y, number, inkColour(), kAlignLeftMiddle);
    // The title starts 8 pixels after the measured number, so a wider number pushes it right.
    const float titleX = bounds.x + kSectionInset + labelWidth(ctx, number) + 8.0f;
    drawLabel(ctx, titleX, y, title, colours::kTextDim, kAlignLeftMiddle);
}

// A 100 by 100 panel at the origin leaves x 8, y 26, width 84 and height 66.
Rect Field::contentRect() const {
    return {bounds.x + kSectionInset, bounds.y + kSectionTitleBand, bounds.w - 2.0f * kSectionInset,
            bounds.h - kSectionTitleBand - kSectionInset};
}

std::pair<Knob*, Toggle*> addKnobWithToggle(View& view, Plugin& plugin, uint32_t knobParam,
                                            uint32_t toggleParam, Rect rect) {
    // The toggle hangs from the top and the knob from the bottom, so rect needs at least 32 + 91 =
    // 123 pixels of height to keep them apart.
    Toggle* toggle = view.add<Toggle>(plugin, toggleParam, Rect{rect.x, rect.y, rect.w, kKeyHeight}, "");
    Knob* knob = view.add<Knob>(plugin, knobParam,
                                Rect{rect.x, rect.y + rect.h - kKnobHeight, rect.w, kKnobHeight}, "");
    return {knob, toggle};
}

} // namespace zel::ui
