// The effect's editor layout: the Shape section on top and four sections in a row below it. Every rectangle
// follows from the View's size, so a resize rebuilds the widgets at new places.
#include "effect/widgets/tovrin_view.h"

#include "effect/engine.h"
#include "effect/tovrin.h"
#include "shape/widgets/shape_editor.h"
#include "shape/widgets/shape_host.h"
#include "shape/widgets/shape_keys.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/stage.h"
#include "ui/stage_controls.h"
#include "ui/view.h"
#include "ui/waveform_trace.h"

namespace orv {

namespace {

using zel::ui::Button;
using zel::ui::Choice;
using zel::ui::Field;
using zel::ui::kKeyGap;
using zel::ui::kKeyHeight;
using zel::ui::kKnobHeight;
using zel::ui::Knob;
using zel::ui::Rect;
using zel::ui::ShapeEditor;
using zel::ui::ShapeHost;
using zel::ui::ShapeKeys;
using zel::ui::Stage;
using zel::ui::StageControls;
using zel::ui::View;
using zel::ui::WaveformTrace;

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
constexpr float kShapeKeysWidth = 264.0f;
constexpr float kPatternLeft = 280.0f;
constexpr float kPatternWidth = 232.0f;
constexpr float kCopyLeft = 520.0f;
constexpr float kCopyWidth = 56.0f;
constexpr float kSecondRow = 40.0f;   // a row of keys and its gap
constexpr float kThirdRow = 80.0f;    // two rows of keys and their gaps
constexpr float kKnobBottom = 171.0f; // where the third row's knob ends
constexpr int kFeelKnobs = 4;
constexpr size_t kTriggerKeysPerRow = 2; // four choices do not fit one row of the section
constexpr double kRoundsShown = 1.0;     // the stage's width is one round of the shape
constexpr const char* kCopyHelp =
    "Copies this pattern onto the next one and goes there, to make a variation.";

// The choice a parameter holds, as the engine reads it.
int choiceIndex(const Tovrin& effect, uint32_t id) {
    return static_cast<int>(effect.paramValue(id));
}

Rect addField(View& view, Rect bounds, const char* title, int number) {
    return view.add<Field>(bounds, title, number)->contentRect();
}

// The shape widgets reach the selected pattern only through these functions, so a pattern switch needs no
// rebuild.
ShapeHost shapeHost(Tovrin& effect) {
    return ShapeHost{[&effect]() -> zel::Shape& { return effect.currentShape(); },
                     [&effect] { effect.publishCurrent(); }, [&effect] { return effect.shownPlayhead(); },
                     [&effect] { return effect.drawMode; }};
}

// The stage with the shape editor over it, on the rectangle under the row of keys.
void addStageAndEditor(View& view, Tovrin& effect, Rect area) {
    view.add<Stage>(view, area, effect.display)->addTrace<WaveformTrace>(effect.displayCapture(), [] {
        return kRoundsShown;
    });
    view.add<ShapeEditor>(area, shapeHost(effect), effect.display);
}

// The stage's buttons end the row of keys, above the stage: over the stage they would hide the points of
// the shape there (the default shape ends in its top right corner).
void addStageControls(View& view, Tovrin& effect, Rect keyRow) {
    const float y = keyRow.y + (zel::ui::keyFaceRect(keyRow).h - StageControls::kHeight) / 2.0f;
    view.add<StageControls>(
        Rect{keyRow.right() - StageControls::kWidth, y, StageControls::kWidth, StageControls::kHeight},
        effect.display);
}

void addShapeSection(View& view, Tovrin& effect, float w, float h) {
    const Rect s = addField(view, {kMargin, kShapeTop, w - 2.0f * kMargin, h - kShapeHeightLess}, "Shape", 1);
    view.add<ShapeKeys>(Rect{s.x, s.y, kShapeKeysWidth, kKeyHeight}, shapeHost(effect),
                        [&effect] { effect.drawMode = !effect.drawMode; });
    view.add<Choice>(effect, kPattern, Rect{s.x + kPatternLeft, s.y, kPatternWidth, kKeyHeight});
    view.add<Button>(Rect{s.x + kCopyLeft, s.y, kCopyWidth, kKeyHeight}, "Copy", kCopyHelp,
                     [&effect] { effect.copyPattern(); });
    addStageControls(view, effect, Rect{s.x, s.y, s.w, kKeyHeight});
    addStageAndEditor(view, effect, Rect{s.x, s.y + kSecondRow, s.w, s.h - kSecondRow});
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
    view.add<Knob>(effect, kSpeed, Rect{t.x, t.y + kThirdRow, knobWidth, kKnobHeight}, "")->acts = [&effect] {
        return choiceIndex(effect, kTiming) == static_cast<int>(Timing::Free);
    };
    const float switchLeft = knobWidth + kKeyGap;
    view.add<Choice>(effect, kSwitch, Rect{t.x + switchLeft, t.y + kThirdRow, t.w - switchLeft, kKeyHeight});
    return t.y;
}

void addTriggerSection(View& view, Tovrin& effect, float top, float w) {
    const Rect g =
        addField(view, {w - kTriggerFromRight, top, kTriggerWidth, kBottomRowHeight}, "Trigger", 4);
    view.add<Choice>(effect, kTrigger, 0, kTriggerKeysPerRow, Rect{g.x, g.y, g.w, kKeyHeight});
    view.add<Choice>(effect, kTrigger, kTriggerKeysPerRow, kTriggerKeysPerRow,
                     Rect{g.x, g.y + kSecondRow, g.w, kKeyHeight});
    view.add<Knob>(effect, kThreshold, Rect{g.x, g.y + kThirdRow, g.w, kKnobHeight}, "")->acts = [&effect] {
        return choiceIndex(effect, kTrigger) != static_cast<int>(TriggerSource::Off);
    };
}

void addOutputSection(View& view, Tovrin& effect, float top, float w, float timeTop) {
    const Rect o = addField(view, {w - kOutputFromRight, top, kOutputWidth, kBottomRowHeight}, "Output", 5);
    // The mix knob ends where the speed knob ends.
    zel::ui::addKnobWithToggle(view, effect, kMix, kDelta, Rect{o.x, o.y, o.w, timeTop + kKnobBottom - o.y});
}

} // namespace

void buildTovrinView(Tovrin& effect, zel::ui::View& view) {
    const float w = view.size.w;
    const float h = view.size.h;
    const float bottomRow = h - kBottomRowOffset;
    addShapeSection(view, effect, w, h);
    const float knobWidth = addFeelSection(view, effect, bottomRow);
    const float timeTop = addTimeSection(view, effect, bottomRow, w, knobWidth);
    addTriggerSection(view, effect, bottomRow, w);
    addOutputSection(view, effect, bottomRow, w, timeTop);
}

} // namespace orv
