/*
 * Lays out, draws and operates the header's preset row. Positions are not stored: layout() works
 * them out anew for drawing and for presses, so both agree even if the plug-in starts or stops
 * offering Dice. A press runs from mouseDown through act to the plug-in, while the name field only
 * flips the shared open flag. Saving takes two steps: the Save key starts a text edit, and
 * commitText later hands the typed name to the plug-in.
 */
#include "presets/widgets/preset_bar.h"

#include "plugin/plugin.h"
#include "presets/widgets/preset_stepping.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <nanovg.h>
#include <string>
#include <vector>

namespace zel::ui {
namespace {

using Part = PresetBar::Part;

// Indexed by Part, like the labels below, so both tables must keep the order of the enum.
constexpr std::array<float, PresetBar::kPartCount> kPartWidths{28, 28, 52, 52, 52, 40, 52, 52, 64};
// The A/B key draws its two letters apart; the Copy label follows the A/B flag.
constexpr std::array<std::string_view, PresetBar::kPartCount> kPartLabels{"<", ">", "Save", "Undo",  "Redo",
                                                                          "",  "",  "Dice", "Mutate"};
// The name field starts this far right of the bar's left edge: the previous key and its gap.
constexpr float kNameFieldStart = 36.0f;
constexpr float kNameInset = 8.0f;
constexpr float kTriangleInset = 12.0f;
constexpr float kTriangleHalfWidth = 4.0f;
constexpr float kTriangleHalfHeight = 2.0f;

constexpr std::string_view kHelpTitle = "Presets";
constexpr std::string_view kHelpText =
    "The arrows step through the presets, the name opens the browser. Save asks for a name. Undo and Redo go "
    "through every change. A/B switches between two settings to compare, Copy puts the one playing into the "
    "other.";
constexpr std::string_view kDiceHelpText =
    " Dice makes a new setting, Mutate changes the one playing a little.";
constexpr std::string_view kNoPreset = "No preset";

constexpr std::size_t slotOf(Part part) {
    return static_cast<std::size_t>(part);
}

float middleOf(Rect r) {
    return r.y + r.h / 2.0f;
}

} // namespace

// The plug-in, the view and the open flag are kept by reference and must outlive the bar.
PresetBar::PresetBar(Plugin& plugin, View& view, bool& browserOpen, Rect bounds)
    : Widget(bounds), plugin(plugin), view(view), browserOpen(browserOpen) {}

PresetBar::PartRects PresetBar::layout() const {
    // Keys that are not offered keep this empty rect.
    PartRects parts{};
    const std::size_t lastKey = plugin.offersDice() ? slotOf(Part::Mutate) : slotOf(Part::Copy);
    float right = bounds.x + bounds.w;
    // The keys are packed from the right edge leftwards. The condition compares before it
    // decrements, so the body runs from lastKey down to and including Save and the unsigned index
    // never wraps. With the right edge at 1000, Copy takes 948 to 1000 when it is the last key;
    // with Dice offered, Mutate takes 936 to 1000 and the others move left.
    for (std::size_t i = lastKey + 1; i-- > slotOf(Part::Save);) {
        parts[i] = Rect{right - kPartWidths[i], bounds.y, kPartWidths[i], kKeyHeight};
        right = parts[i].x - kKeyGap;
    }
    const float arrow = kPartWidths[slotOf(Part::Previous)];
    parts[slotOf(Part::Previous)] = Rect{bounds.x, bounds.y, arrow, kKeyHeight};
    // Next stands left of Save, so it can be placed only after the loop has fixed Save's position.
    parts[slotOf(Part::Next)] =
        Rect{parts[slotOf(Part::Save)].x - kKeyGap - arrow, bounds.y, arrow, kKeyHeight};
    return parts;
}

Rect PresetBar::partRect(Part part) const {
    return layout()[slotOf(part)];
}

// The field takes the room left between the two arrows, so it is narrower when Dice and Mutate are
// shown.
Rect PresetBar::nameField() const {
    const float left = bounds.x + kNameFieldStart;
    const float right = partRect(Part::Next).x - kKeyGap;
    return {left, bounds.y, right - left, kKeyHeight};
}

std::string_view PresetBar::copyLabel() const {
    return plugin.abFlag ? "B>A" : "A>B";
}

std::optional<Help> PresetBar::help() const {
    std::string text(kHelpText);
    // The help mentions Dice and Mutate only when their keys are there.
    if (plugin.offersDice())
        text += kDiceHelpText;
    return Help{std::string(kHelpTitle), std::move(text)};
}

void PresetBar::mouseDown(Point p, bool) {
    // A press moves on from the last failure; the action it starts reports its own.
    plugin.presetProblem.clear();
    const PartRects parts = layout();
    for (std::size_t i = 0; i < kPartCount; ++i) {
        if (parts[i].contains(p)) {
            act(static_cast<Part>(i));
            return;
        }
    }
    // During a text edit a press in the field belongs to the edit, as editsTextAt reports, and
    // must not open or close the browser.
    if (editing == nullptr && nameField().contains(p))
        browserOpen = !browserOpen;
}

void PresetBar::act(Part part) {
    switch (part) {
    case Part::Previous:
        step(-1);
        break;
    case Part::Next:
        step(+1);
        break;
    case Part::Save:
        // Nothing is saved at this point; savePreset runs when commitText receives the name.
        view.beginTextEdit(*this);
        break;
    case Part::Undo:
        plugin.undo();
        break;
    case Part::Redo:
        plugin.redo();
        break;
    case Part::AB:
        plugin.switchAB();
        break;
    case Part::Copy:
        plugin.copyToOther();
        break;
    case Part::Dice:
        plugin.diceCurrent();
        break;
    case Part::Mutate:
        plugin.mutateCurrent();
        break;
    }
}

// The names are read anew on every step, so files added outside the plug-in are reached at once.
void PresetBar::step(int d) {
    const std::vector<std::string> names = plugin.presetNames();
    // The target is an index into this same names vector, so the list must not be read again in
    // between. Without a target the current preset stays.
    if (const std::optional<std::size_t> target = wrappedStep(names, plugin.presetName, d))
        plugin.loadPreset(names[*target]);
}

bool PresetBar::editsTextAt(Point p) const {
    return editing != nullptr && nameField().contains(p);
}

std::string PresetBar::editText() const {
    // The edit gets the preset's name even while the field is showing a failure message instead.
    return plugin.presetName;
}

void PresetBar::commitText(std::string_view text) {
    // The text is handed on as typed. If saving fails, drawName shows the reason from
    // presetProblem.
    plugin.savePreset(text);
}

void PresetBar::draw(NVGcontext* ctx) {
    const PartRects parts = layout();
    drawKeys(ctx, parts);
    drawNameField(ctx, nameField());
}

void PresetBar::drawKeys(NVGcontext* ctx, const PartRects& parts) const {
    // A/B and Copy are left out of this loop because what they show depends on which setting
    // plays.
    for (const Part part : {Part::Previous, Part::Next, Part::Save, Part::Undo, Part::Redo})
        drawKey(ctx, parts[slotOf(part)], kPartLabels[slotOf(part)], false, hot(parts[slotOf(part)]));
    drawABKey(ctx, parts[slotOf(Part::AB)]);
    drawKey(ctx, parts[slotOf(Part::Copy)], copyLabel(), false, hot(parts[slotOf(Part::Copy)]));
    // Leaves before Dice and Mutate, whose rects are empty here.
    if (!plugin.offersDice())
        return;
    for (const Part part : {Part::Dice, Part::Mutate})
        drawKey(ctx, parts[slotOf(part)], kPartLabels[slotOf(part)], false, hot(parts[slotOf(part)]));
}

void PresetBar::drawABKey(NVGcontext* ctx, Rect key) const {
    drawKeyPlate(ctx, key, hot(key) ? colours::kKeyHover : colours::kKey);
    const Rect face = keyFaceRect(key);
    const float cx = face.x + face.w / 2.0f;
    const float cy = middleOf(face);
    // Puts the letters a quarter of the key's width either side of the centre: 10 each way for the
    // 40 wide key.
    const float quarter = key.w / 4.0f;
    const bool bPlays = plugin.abFlag;
    drawLabel(ctx, cx - quarter, cy, "A", bPlays ? colours::kTextDim : inkColour(), kAlignCentreMiddle);
    drawLabel(ctx, cx + quarter, cy, "B", bPlays ? inkColour() : colours::kTextDim, kAlignCentreMiddle);
}

void PresetBar::drawNameField(NVGcontext* ctx, Rect field) const {
    roundedRectPath(ctx, field, kFieldRadius);
    nvgFillColor(ctx, colours::kPanel);
    nvgFill(ctx);

    // The scissor lasts until the matching nvgRestore; without that pair it would also clip
    // whatever is drawn after this field.
    nvgSave(ctx);
    nvgIntersectScissor(ctx, field.x, field.y, field.w, field.h);
    if (editing != nullptr || browserOpen) {
        // Inset by half a unit so that the 1 wide stroke, which is centred on its path, stays
        // inside the field and its scissor.
        roundedRectPath(ctx, {field.x + 0.5f, field.y + 0.5f, field.w - 1.0f, field.h - 1.0f}, kFieldRadius);
        nvgStrokeWidth(ctx, 1.0f);
        // An edit takes precedence over an open browser, so the accent colour marks where typing
        // goes.
        nvgStrokeColor(ctx, editing != nullptr ? accentColour() : colours::kGrip);
        nvgStroke(ctx);
    }
    if (editing != nullptr)
        drawEdit(ctx, field);
    else
        drawName(ctx, field);
    nvgRestore(ctx);
}

void PresetBar::drawEdit(NVGcontext* ctx, Rect field) const {
    const float middle = middleOf(field);
    // The caret is placed by the width drawText returns, so it stands after the last character.
    const float width = drawText(ctx, field.x + kNameInset, middle, editing->text, kValueStyle.font,
                                 kValueStyle.size, colours::kText, kAlignLeftMiddle);
    drawCaret(ctx, field.x + kNameInset + width, middle - kCaretHeight / 2.0f, kCaretHeight);
}

// The name is not shortened: a long one is cut off at the field's edge and may run under the triangle.
// Where a preset could not be loaded or saved, the field says why instead, until the next press on the bar.
void PresetBar::drawName(NVGcontext* ctx, Rect field) const {
    const float middle = middleOf(field);
    const bool failed = !plugin.presetProblem.empty();
    const bool named = !plugin.presetName.empty();
    // A failure comes before the name, and the name before the placeholder; the colour below is
    // chosen in the same order.
    const std::string_view text = failed  ? std::string_view(plugin.presetProblem)
                                  : named ? std::string_view(plugin.presetName)
                                          : kNoPreset;
    const NVGcolor colour = failed ? colours::kWarning : named ? inkColour() : colours::kTextDim;
    drawText(ctx, field.x + kNameInset, middle, text, kValueStyle.font, kValueStyle.size, colour,
             kAlignLeftMiddle);

    // Points down while the browser is closed, up while it is open.
    const float r = field.x + field.w - kTriangleInset;
    // The sign of s turns the triangle over. With middle 12, a closed browser gives a base at 10
    // and a tip at 14, an open one a base at 14 and a tip at 10.
    const float s = browserOpen ? -kTriangleHalfHeight : kTriangleHalfHeight;
    nvgBeginPath(ctx);
    nvgMoveTo(ctx, r - kTriangleHalfWidth, middle - s);
    nvgLineTo(ctx, r + kTriangleHalfWidth, middle - s);
    nvgLineTo(ctx, r, middle + s);
    nvgClosePath(ctx);
    nvgFillColor(ctx, hot(field) ? colours::kText : colours::kTextDim);
    nvgFill(ctx);
}

} // namespace zel::ui
