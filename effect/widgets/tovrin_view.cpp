// The effect's editor layout: the Shape section on top and four sections in a row below it. Every rectangle
// follows from the View's size, so a resize rebuilds the widgets at new places.
#include "effect/tovrin.h"
#include "ui/controls.h"
#include "ui/view.h"

namespace orv {

// The editor library comes before the effect's on the module's link line, so the linker would pass over this
// file before anything asks for the layout; the entry reads this flag to keep it in.
extern const bool kLayoutLinked = true;

namespace {

using zel::ui::Button;
using zel::ui::Choice;
using zel::ui::Field;
using zel::ui::kKeyGap;
using zel::ui::kKeyHeight;
using zel::ui::kKnobHeight;
using zel::ui::Knob;
using zel::ui::Rect;
using zel::ui::View;

constexpr float kMargin = 16.0f;
constexpr float kShapeTop = 64.0f;
constexpr float kShapeHeightLess = 312.0f; // the header band, the bottom row and three gaps
constexpr float kBottomRowHeight = 216.0f;
constexpr float kBottomRowOffset = 232.0f; // from the bottom edge: the row and the margin under it
constexpr float kFeelWidth = 344.0f;
constexpr float kTimeLeft = 376.0f;
constexpr float kTimeWidthLess = 744.0f;
constexpr float kTriggerFromRight = 352.0f;
constexpr float kTriggerWidth = 216.0f;
constexpr float kOutputFromRight = 120.0f;
constexpr float kOutputWidth = 104.0f;
constexpr float kPatternLeft = 280.0f;
constexpr float kPatternWidth = 232.0f;
constexpr float kCopyLeft = 520.0f;
constexpr float kCopyWidth = 56.0f;
constexpr float kSecondRow = 40.0f;   // a row of keys and its gap
constexpr float kThirdRow = 80.0f;    // two rows of keys and their gaps
constexpr float kKnobBottom = 171.0f; // where the third row's knob ends
constexpr int kFeelKnobs = 4;
constexpr const char* kCopyHelp =
    "Copies this pattern onto the next one and goes there, to make a variation.";

Rect addField(View& view, Rect bounds, const char* title, int number) {
    return view.add<Field>(bounds, title, number)->contentRect();
}

void addShapeSection(View& view, Tovrin& effect, float w, float h) {
    const Rect s = addField(view, {kMargin, kShapeTop, w - 2.0f * kMargin, h - kShapeHeightLess}, "Shape", 1);
    // The Curve/Steps/Draw keys take (s.x, s.y, 264, 32); the stage, the shape editor over it and the stage
    // controls take the rectangle under the row, (s.x, s.y + 40, s.w, s.h - 40).
    view.add<Choice>(effect, kPattern, Rect{s.x + kPatternLeft, s.y, kPatternWidth, kKeyHeight});
    view.add<Button>(Rect{s.x + kCopyLeft, s.y, kCopyWidth, kKeyHeight}, "Copy", kCopyHelp,
                     [&effect] { effect.copyPattern(); });
}

// Returns the width of a small knob, which the Time section shares.
float addFeelSection(View& view, Tovrin& effect, float top) {
    const Rect f = addField(view, {kMargin, top, kFeelWidth, kBottomRowHeight}, "Feel", 2);
    const float knobWidth = (f.w - static_cast<float>(kFeelKnobs - 1) * kKeyGap) / kFeelKnobs;
    const uint32_t params[kFeelKnobs] = {kDepth, kSwing, kSmooth, kComplexity};
    for (int k = 0; k < kFeelKnobs; ++k) {
        const float x = f.x + static_cast<float>(k) * (knobWidth + kKeyGap);
        view.add<Knob>(effect, params[k], Rect{x, f.y + (f.h - kKnobHeight) / 2.0f, knobWidth, kKnobHeight},
                       "");
    }
    return knobWidth;
}

// Returns the top of the section's content, where the Output section's knob lines up.
float addTimeSection(View& view, Tovrin& effect, float top, float w, float knobWidth) {
    const Rect t = addField(view, {kTimeLeft, top, w - kTimeWidthLess, kBottomRowHeight}, "Time", 3);
    view.add<Choice>(effect, kRate, Rect{t.x, t.y, t.w, kKeyHeight});
    view.add<Choice>(effect, kTiming, Rect{t.x, t.y + kSecondRow, t.w, kKeyHeight});
    view.add<Knob>(effect, kSpeed, Rect{t.x, t.y + kThirdRow, knobWidth, kKnobHeight}, "");
    const float switchLeft = knobWidth + kKeyGap;
    view.add<Choice>(effect, kSwitch, Rect{t.x + switchLeft, t.y + kThirdRow, t.w - switchLeft, kKeyHeight});
    return t.y;
}

void addTriggerSection(View& view, Tovrin& effect, float top, float w) {
    const Rect g =
        addField(view, {w - kTriggerFromRight, top, kTriggerWidth, kBottomRowHeight}, "Trigger", 4);
    view.add<Choice>(effect, kTrigger, Rect{g.x, g.y, g.w, kKeyHeight});
    view.add<Knob>(effect, kThreshold, Rect{g.x, g.y + kSecondRow, g.w, kKnobHeight}, "");
}

void addOutputSection(View& view, Tovrin& effect, float top, float w, float timeTop) {
    const Rect o = addField(view, {w - kOutputFromRight, top, kOutputWidth, kBottomRowHeight}, "Output", 5);
    // The mix knob ends where the speed knob ends.
    zel::ui::addKnobWithToggle(view, effect, kMix, kDelta, Rect{o.x, o.y, o.w, timeTop + kKnobBottom - o.y});
}

} // namespace

void Tovrin::buildView(zel::ui::View& view) {
    const float w = view.size.w;
    const float h = view.size.h;
    const float bottomRow = h - kBottomRowOffset;
    addShapeSection(view, *this, w, h);
    const float knobWidth = addFeelSection(view, *this, bottomRow);
    const float timeTop = addTimeSection(view, *this, bottomRow, w, knobWidth);
    addTriggerSection(view, *this, bottomRow, w);
    addOutputSection(view, *this, bottomRow, w, timeTop);
}

} // namespace orv
