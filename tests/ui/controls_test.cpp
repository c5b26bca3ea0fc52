/*
 * Checks the knobs, key rows, buttons, fields and header of the editor by feeding a View mouse,
 * wheel and key input and reading back parameter values and recorded draw calls. Each fixture
 * holds a small product with five parameters, an 800 by 600 view and a canvas that records instead
 * of showing. Tests that depend on measured text call drawView first, because value boxes and key
 * rows take their final sizes while drawing. Expected positions are worked out from the rectangles
 * passed to view.add.
 */
#include "support/test_product.h"
#include "support/test_theme.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/recording_canvas.h"
#include "ui/view.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace zel::ui {
namespace {

constexpr std::string_view kModeLabels[] = {"Soft", "Hard", "Fold"};

enum : uint32_t { kGain = 0, kMix = 1, kMode = 2, kBypass = 3, kDelta = 4 };

// The numbers in each row are minimum, maximum and default. Mix runs from 0 to 100, so a share of
// its range and its value are the same number, and Delta is the toggle that starts switched on.
constexpr std::array<ParamDescriptor, 5> kParams{{
    {kGain, "gain", "Gain", ParamKind::Decibels, -60.0, 12.0, 0.0, nullptr, 0, false, false,
     "Sets the level."},
    {kMix, "mix", "Mix", ParamKind::Percent, 0.0, 100.0, 100.0, nullptr, 0, false, false, "Blends."},
    {kMode, "mode", "Mode", ParamKind::Choice, 0.0, 2.0, 0.0, kModeLabels, 3, false, false, "Picks a curve."},
    {kBypass, "bypass", "Bypass", ParamKind::Toggle, 0.0, 1.0, 0.0, nullptr, 0, false, false, "Skips it."},
    {kDelta, "delta", "Delta", ParamKind::Toggle, 0.0, 1.0, 1.0, nullptr, 0, false, false, "Hear the rest."},
}};

constexpr PluginIdentity kDescriptor =
    test::testDescriptor("test.ui.controls", "Tester", "Vemko", "1.2.3", "A test product.");

// The controls only read and edit parameters: the product needs nothing but its table.
constexpr test::ProductSetup kProductSetup{.descriptor = &kDescriptor,
                                           .params = kParams,
                                           .editorSize = {800, 600},
                                           .minimumEditorSize = {800, 600},
                                           .resizable = false,
                                           .shownAsPercent = std::nullopt};

// Draw calls are matched against this colour to find what was painted in the accent, so it has to
// agree with the accent of kTestTheme.
constexpr NVGcolor kAccentProbe = colours::rgb(0xd4, 0xbd, 0xff);
using test::kTestTheme;
using test::sameRgb;

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ready());
        // The theme is set outside the fixture's own members, so TearDown clears it again to keep
        // it from reaching later tests.
        setCurrentTheme(&kTestTheme);
    }
    void TearDown() override { setCurrentTheme(nullptr); }

    void drawView() {
        canvas.beginFrame(view.size.w, view.size.h);
        view.draw(canvas.context(), 0.0);
        canvas.endFrame();
    }

    // The plugin is declared before the view and therefore destroyed after it, so the widgets
    // never outlive the product they edit.
    test::TestCore plugin{kProductSetup};
    View view{EditorSize{800, 600}};
    RecordingCanvas canvas;
};

// ---- Knob

class KnobTest : public ControlsTest {
protected:
    // The view owns the knob and add returns a plain pointer to it, valid as long as the widget
    // stays in the view. The base SetUp runs first so that the theme is in place.
    void SetUp() override {
        ControlsTest::SetUp();
        knob = view.add<Knob>(plugin, kMix, Rect{100, 100, 80, 91}, "");
    }

    // Presses at fromY, moves in equal steps towards toY and releases. The distance should be a
    // multiple of step, because the last move is the last whole step that does not pass toY.
    void drag(float fromY, float toY, float step, bool fine = false) {
        view.mouseDown({140, fromY}, fine, false);
        const float direction = toY < fromY ? -1.0f : 1.0f;
        // The small tolerance keeps the final step when float rounding puts y just beyond toY.
        for (float y = fromY + direction * step; direction * (toY - y) >= -1e-3f; y += direction * step) {
            view.mouseMove({140, y}, fine);
        }
        view.mouseUp();
    }

    Knob* knob = nullptr;
};

TEST_F(KnobTest, TwoHundredTwentyPixelsUpCoverTheWholeRange) {
    plugin.setParamValue(kMix, 0.0);
    // From 150 to -70 is 220 pixels in 20 moves of 11. The later moves lie above the view's top
    // edge, so the drag must keep hold of the knob there.
    drag(150, -70, 11);
    EXPECT_NEAR(plugin.paramValue(kMix), 100.0, 1e-9);
}

TEST_F(KnobTest, AFineDragNeedsFourteenHundredPixels) {
    plugin.setParamValue(kMix, 0.0);
    view.mouseDown({140, 120}, true, false);
    // 700 of 1400 pixels is half the range, hence 50; both moves are measured within the same
    // press.
    view.mouseMove({140, 120 - 700}, true);
    EXPECT_NEAR(plugin.paramValue(kMix), 50.0, 1e-9);
    view.mouseMove({140, 120 - 1400}, true);
    EXPECT_NEAR(plugin.paramValue(kMix), 100.0, 1e-9);
    view.mouseUp();
}

TEST_F(KnobTest, DraggingPastTheMinimumRaisesAtOnceWhenTurningBack) {
    plugin.setParamValue(kMix, 50.0);
    view.mouseDown({140, 120}, false, false);
    // 300 pixels down is worth about 136 per cent, far more than the 50 available. Turning back by
    // 22 pixels must give 22 / 220 = 10 per cent at once, without first working off the surplus.
    view.mouseMove({140, 420}, false);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kMix), 0.0);
    view.mouseMove({140, 398}, false);
    EXPECT_NEAR(plugin.paramValue(kMix), 10.0, 1e-9);
    view.mouseUp();
}

// changeDepth counts the open parameter edits: one from the press until the release, and none left
// over afterwards.
TEST_F(KnobTest, APressDragReleaseIsOneGesture) {
    view.mouseDown({140, 120}, false, false);
    EXPECT_EQ(plugin.changeDepth, 1u);
    view.mouseMove({140, 100}, false);
    view.mouseUp();
    EXPECT_EQ(plugin.changeDepth, 0u);
}

TEST_F(KnobTest, WheelNotchesMoveByTwoPercentOfTheRange) {
    plugin.setParamValue(kMix, 50.0);
    view.wheel({140, 120}, 1.0f, false);
    EXPECT_NEAR(plugin.paramValue(kMix), 52.0, 1e-9);
    // The last argument asks for fine steps, worth 0.4 instead of 2 per notch, so two notches down
    // take 52 to 51.2.
    view.wheel({140, 120}, -2.0f, true);
    EXPECT_NEAR(plugin.paramValue(kMix), 51.2, 1e-9);
    // Fifty notches would take off 100, so the value has to stop at the minimum; each notch must
    // also close its own edit.
    for (int i = 0; i < 50; ++i) {
        view.wheel({140, 120}, -1.0f, false);
    }
    EXPECT_DOUBLE_EQ(plugin.paramValue(kMix), 0.0);
    EXPECT_EQ(plugin.changeDepth, 0u);
}

TEST_F(KnobTest, ADoubleClickOnTheDialResetsToTheDefault) {
    plugin.setParamValue(kMix, 20.0);
    // The last argument marks a double click; the point lies on the dial, above the value box.
    view.mouseDown({140, 120}, false, true);
    view.mouseUp();
    EXPECT_DOUBLE_EQ(plugin.paramValue(kMix), 100.0);
    EXPECT_EQ(view.editWidget, nullptr);
}

TEST_F(KnobTest, ADoubleClickOnTheValueBoxOpensAnEditInstead) {
    plugin.setParamValue(kMix, 20.0);
    drawView(); // the value box is known after a frame
    const Rect box = knob->valueBox();
    view.mouseDown({box.x + 2, box.y + 2}, false, true);
    EXPECT_EQ(view.editWidget, knob);
    EXPECT_EQ(view.edit.text, "20 %");
    EXPECT_TRUE(view.edit.selectAll);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kMix), 20.0);
    // The whole text is selected when the edit opens, so typing replaces "20 %" instead of adding
    // to it.
    view.typeText("75");
    view.key(KeyCommand::Commit);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kMix), 75.0);
}

TEST_F(KnobTest, TypedTextThatDoesNotReadChangesNothing) {
    plugin.setParamValue(kMix, 20.0);
    knob->commitText("loud");
    EXPECT_DOUBLE_EQ(plugin.paramValue(kMix), 20.0);
}

TEST_F(KnobTest, ATypedCommaIsADecimalPoint) {
    auto* gain = view.add<Knob>(plugin, kGain, Rect{300, 100, 80, 91}, "Level");
    view.beginTextEdit(*gain);
    view.typeText("-3,5");
    view.key(KeyCommand::Commit);
    EXPECT_DOUBLE_EQ(plugin.paramValue(kGain), -3.5);
}

TEST_F(KnobTest, AtTheMinimumOnlyTheTrackIsDrawn) {
    plugin.setParamValue(kMix, 0.0);
    drawView();
    int arcs = 0;
    int accentStrokes = 0;
    for (const DrawCall& call : canvas.calls) {
        // Strokes 3.5 wide are the arcs of the dial: the track, and above the minimum also the
        // value arc. The second count of 2 needs a call list that starts afresh with each frame,
        // or the first track would be added.
        arcs += call.kind == DrawCall::Stroke && call.strokeWidth == 3.5f ? 1 : 0;
        accentStrokes += call.kind == DrawCall::Stroke && sameRgb(call.colour, kAccentProbe) ? 1 : 0;
    }
    EXPECT_EQ(arcs, 1);
    EXPECT_EQ(accentStrokes, 0);
    plugin.setParamValue(kMix, 50.0);
    drawView();
    arcs = 0;
    for (const DrawCall& call : canvas.calls) {
        arcs += call.kind == DrawCall::Stroke && call.strokeWidth == 3.5f ? 1 : 0;
    }
    EXPECT_EQ(arcs, 2);
}

TEST_F(KnobTest, TheEditFieldShowsTheSelectionAndTheCaret) {
    plugin.setParamValue(kMix, 20.0);
    drawView();
    view.beginTextEdit(*knob);
    drawView();
    const Rect box = knob->valueBox();
    const float width = textWidth(canvas.context(), "20 %", "mono", 12.0f);
    // The text is centred in the box and then rounded to whole pixels. The field is 14 high, so
    // its top lies 7 above the middle.
    const float x0 = std::round(box.x + box.w / 2.0f - width / 2.0f);
    const float y0 = std::round(box.y + box.h / 2.0f - 7.0f);
    bool selection = false;
    bool caret = false;
    for (const DrawCall& call : canvas.calls) {
        if (call.kind != DrawCall::Fill) {
            continue;
        }
        if (sameRgb(call.colour, colours::rgb(0x26, 0x20, 0x32))) {
            selection = true;
            EXPECT_FLOAT_EQ(call.bounds[0], x0 - 1.0f);
            EXPECT_FLOAT_EQ(call.bounds[1], y0);
            EXPECT_FLOAT_EQ(call.bounds[2], x0 + width + 1.0f);
            EXPECT_FLOAT_EQ(call.bounds[3], y0 + 14.0f);
        }
        // The value arc and other parts may share the accent colour, so the caret is recognised by
        // its width of one pixel. It stands at the right edge of the selection, one pixel after
        // the text.
        if (sameRgb(call.colour, kAccentProbe) && call.bounds[2] - call.bounds[0] == 1.0f) {
            caret = true;
            EXPECT_FLOAT_EQ(call.bounds[0], x0 + width + 1.0f);
        }
    }
    EXPECT_TRUE(selection);
    EXPECT_TRUE(caret);

    view.typeText("5"); // the selection is gone once typing starts
    drawView();
    for (const DrawCall& call : canvas.calls) {
        EXPECT_FALSE(call.kind == DrawCall::Fill && sameRgb(call.colour, colours::rgb(0x26, 0x20, 0x32)));
    }
}

TEST_F(KnobTest, TheValueBoxFitsTheWidestTextAndKeepsItsWidth) {
    auto* gain = view.add<Knob>(plugin, kGain, Rect{300, 100, 120, 91}, "");
    drawView();
    // "-60.0 dB" and "+12.0 dB" are the widest: 8 characters of mono 12, 7 px each on whole pixels, plus 16.
    EXPECT_FLOAT_EQ(gain->boxWidth(), 8.0f * 7.0f + 16.0f);
    const float before = gain->boxWidth();
    // A value near zero gives a shorter text, but the box must not shrink, or it would jump about
    // while the knob turns.
    plugin.setParamValue(kGain, -0.01);
    drawView();
    EXPECT_FLOAT_EQ(gain->boxWidth(), before);
    const Rect box = gain->valueBox();
    EXPECT_FLOAT_EQ(box.y, 152.0f);
    EXPECT_FLOAT_EQ(box.h, 20.0f);
    // The knob's middle is 300 + 120 / 2 = 360 and the box is 72 wide, so it starts at 324.
    EXPECT_FLOAT_EQ(box.x, std::round(360.0f - before / 2.0f));
    EXPECT_TRUE(gain->editsTextAt({box.x + 1, box.y + 1}));
    EXPECT_FALSE(gain->editsTextAt({box.x + 1, box.y - 1}));
}

TEST_F(KnobTest, ANarrowKnobsBoxIsNoWiderThanTheKnob) {
    auto* gain = view.add<Knob>(plugin, kGain, Rect{300, 100, 50, 91}, "");
    // Before the first frame no text has been measured and the box has a provisional width of 36.
    // Drawing asks for 72 for the decibel texts, which the knob's own width cuts to 50.
    EXPECT_FLOAT_EQ(gain->boxWidth(), 36.0f);
    drawView();
    EXPECT_FLOAT_EQ(gain->boxWidth(), 50.0f);
}

TEST_F(KnobTest, KnobsAnswerForTheirParameter) {
    EXPECT_EQ(knob->paramId(), std::optional<uint32_t>(kMix));
    ASSERT_TRUE(knob->help());
    EXPECT_EQ(knob->help()->title, "Mix");
    EXPECT_EQ(knob->help()->text, "Blends.");
    EXPECT_EQ(view.paramAt({140, 120}), std::optional<uint32_t>(kMix));
}

// ---- Key rows

class KeyRowTest : public ControlsTest {};

TEST_F(KeyRowTest, RoomyRowsShareTheSpareWidthAndFillTheRow) {
    Choice row(plugin, kMode, {10, 0, 300, 32});
    row.layout({20, 30, 40});
    ASSERT_EQ(row.keyRectangles().size(), 3u);
    EXPECT_FALSE(row.compactForm());
    // Two gaps of 8 leave 284 of the 300 pixels. The labels need 90 and each key adds 30, which
    // makes 180, so the spare 104 gives each key about 34.67 more.
    const float extra = (284.0f - 180.0f) / 3.0f;
    const auto& r = row.keyRectangles();
    EXPECT_FLOAT_EQ(r[0].x, 10.0f);
    EXPECT_FLOAT_EQ(r[0].w, 20.0f + 30.0f + extra);
    EXPECT_FLOAT_EQ(r[1].x, r[0].x + r[0].w + 8.0f);
    EXPECT_FLOAT_EQ(r[1].w, 30.0f + 30.0f + extra);
    EXPECT_NEAR(r[2].x + r[2].w, 310.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r[2].h, 32.0f);
}

TEST_F(KeyRowTest, NarrowRowsTurnCompactThenEqual) {
    Choice compact(plugin, kMode, {0, 0, 150, 32});
    compact.layout({20, 30, 2}); // the normal form needs 142 of 134
    EXPECT_TRUE(compact.compactForm());
    // The compact form adds 16 to each label instead of 30. That takes 36 + 46 + 24 = 106 of 134,
    // and the spare 28 is shared equally.
    const float extra = (134.0f - (36.0f + 46.0f + 24.0f)) / 3.0f;
    EXPECT_FLOAT_EQ(compact.keyRectangles()[0].w, 36.0f + extra);
    EXPECT_FLOAT_EQ(compact.keyRectangles()[2].w, 24.0f + extra); // short labels count as 8 wide

    Choice equal(plugin, kMode, {0, 0, 100, 32});
    // Even the compact form would need 36 + 46 + 56 = 138 here and only 84 is left after the gaps,
    // so the labels are ignored and each key gets 28.
    equal.layout({20, 30, 40});
    EXPECT_TRUE(equal.compactForm());
    const float width = (100.0f - 16.0f) / 3.0f;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(equal.keyRectangles()[i].w, width);
        EXPECT_FLOAT_EQ(equal.keyRectangles()[i].x, static_cast<float>(i) * (width + 8.0f));
    }
}

// With labels 31 wide the normal form needs 3 x 61 = 183 pixels besides the gaps: 400 has 384 to
// offer, 120 only 104.
TEST_F(KeyRowTest, DrawingLaysTheRowOutFromItsLabels) {
    auto* row = view.add<Choice>(plugin, kMode, Rect{0, 0, 400, 32});
    auto* tight = view.add<Choice>(plugin, kMode, Rect{0, 40, 120, 32});
    drawView();
    EXPECT_FALSE(row->compactForm());
    EXPECT_TRUE(tight->compactForm());
    // "SOFT" in the label style: 4 characters of 6.6 px on whole pixels and 3 gaps of 1 px spacing.
    EXPECT_FLOAT_EQ(labelWidth(canvas.context(), "Soft"), 31.0f);
}

TEST_F(KeyRowTest, CompactKeysPutTheLightAboveTheLabel) {
    auto* tight = view.add<Choice>(plugin, kMode, Rect{0, 40, 120, 32});
    plugin.setParamValue(kMode, 1.0);
    drawView();
    ASSERT_TRUE(tight->compactForm());
    const Rect hard = tight->keyRectangles()[1];
    bool lit = false;
    for (const DrawCall& call : canvas.calls) {
        const float w = call.bounds[2] - call.bounds[0];
        // The light is the accent-coloured fill 8 pixels wide. It must be centred on the second
        // key, which value 1 selects, at 40 + 9 = 49 from the top.
        if (call.kind == DrawCall::Fill && std::abs(w - 8.0f) < 0.01f && sameRgb(call.colour, kAccentProbe)) {
            lit = true;
            EXPECT_NEAR((call.bounds[0] + call.bounds[2]) / 2.0f, hard.x + hard.w / 2.0f, 1e-3f);
            EXPECT_NEAR((call.bounds[1] + call.bounds[3]) / 2.0f, 40.0f + 0.3f * 30.0f, 1e-3f);
        }
    }
    EXPECT_TRUE(lit);
}

// No pointer has moved over the row, so the single fill in the hover colour can only come from the
// chosen key.
TEST_F(KeyRowTest, TheChosenKeyIsDrawnHot) {
    view.add<Choice>(plugin, kMode, Rect{0, 0, 400, 32});
    plugin.setParamValue(kMode, 2.0);
    drawView();
    int hotFaces = 0;
    for (const DrawCall& call : canvas.calls) {
        hotFaces += call.kind == DrawCall::Fill && sameRgb(call.colour, colours::kKeyHover) ? 1 : 0;
    }
    EXPECT_EQ(hotFaces, 1);
}

TEST_F(KeyRowTest, TheGapBelongsHalfToEachKeyButPressesNothing) {
    auto* row = view.add<Toggles>(
        plugin, std::vector<std::pair<uint32_t, std::string>>{{kBypass, ""}, {kDelta, "Wet"}},
        Rect{0, 0, 208, 32});
    // Before the first frame the keys are equal: 0..100 and 108..208.
    view.mouseMove({103, 10}, false);
    // The gap runs from 100 to 108 and is split at 104, so 103 still answers for Bypass and 105
    // already for Delta.
    EXPECT_EQ(view.paramAt({103, 10}), std::optional<uint32_t>(kBypass));
    view.mouseMove({105, 10}, false);
    EXPECT_EQ(row->paramId(), std::optional<uint32_t>(kDelta));
    EXPECT_EQ(row->help()->title, "Delta");
    // Help reaches into the gap but a press does not: Delta keeps its default of 1 until the press
    // at 150, inside the key, switches it off.
    view.mouseDown({105, 10}, false, false);
    view.mouseUp();
    EXPECT_DOUBLE_EQ(plugin.paramValue(kDelta), 1.0);
    view.mouseDown({150, 10}, false, false);
    view.mouseUp();
    EXPECT_DOUBLE_EQ(plugin.paramValue(kDelta), 0.0);
    // An empty label falls back to the parameter's name, while a given one replaces it on the key
    // only; the help title above is still "Delta".
    EXPECT_EQ(row->rowKeys()[0].label, "Bypass");
    EXPECT_EQ(row->rowKeys()[1].label, "Wet");
}

// keyAt clamps on both sides: a point left of the row belongs to the first key.
TEST_F(KeyRowTest, PastTheLastKeyTheLastKeyAnswers) {
    Choice row(plugin, kMode, {0, 0, 300, 32});
    EXPECT_EQ(row.keyAt({1000, 0}), std::optional<size_t>(2));
    EXPECT_EQ(row.keyAt({-50, 0}), std::optional<size_t>(0));
}

TEST_F(KeyRowTest, AChoicePicksTheValueOfItsKey) {
    auto* row = view.add<Choice>(plugin, kMode, Rect{0, 0, 300, 32});
    // Before a frame the three keys are equal, about 94.67 wide, so the third starts near 205 and
    // contains x 250.
    view.mouseDown({250, 10}, false, false);
    view.mouseUp();
    EXPECT_DOUBLE_EQ(plugin.paramValue(kMode), 2.0);
    EXPECT_TRUE(row->isOn(2));
    EXPECT_TRUE(row->selected(2));
    EXPECT_FALSE(row->isOn(0));
    EXPECT_EQ(plugin.changeDepth, 0u);
    EXPECT_EQ(row->rowKeys()[1].label, "Hard");
}

TEST_F(KeyRowTest, AToggleFlipsItsParameter) {
    auto* toggle = view.add<Toggle>(plugin, kBypass, Rect{0, 0, 100, 32}, "");
    EXPECT_FALSE(toggle->isOn(0));
    // The toggle flips on the press, before any release; press(0) then flips it back without going
    // through the view.
    view.mouseDown({50, 10}, false, false);
    EXPECT_TRUE(toggle->isOn(0));
    toggle->press(0);
    EXPECT_FALSE(toggle->isOn(0));
    EXPECT_FALSE(toggle->selected(0));
    EXPECT_EQ(toggle->rowKeys().size(), 1u);
}

// Parameter 99 is not in the table, so the row has no keys; pointing, pressing and drawing must
// all cope with that.
TEST_F(KeyRowTest, AnUnknownParameterGivesAnEmptyRow) {
    auto* row = view.add<Choice>(plugin, 99, Rect{0, 0, 300, 32});
    EXPECT_EQ(row->keyAt({10, 10}), std::nullopt);
    EXPECT_EQ(row->paramId(), std::nullopt);
    view.mouseDown({10, 10}, false, false);
    view.mouseUp();
    drawView();
}

// ---- Button, Field and the knob-with-toggle helper

TEST_F(ControlsTest, AButtonActsOnThePress) {
    int presses = 0;
    auto* button = view.add<Button>(Rect{0, 0, 56, 32}, "Copy", "Copies.", [&] { ++presses; });
    view.mouseDown({10, 10}, false, false);
    EXPECT_EQ(presses, 1);
    view.mouseUp();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button->help()->title, "Copy");
    EXPECT_EQ(button->help()->text, "Copies.");
}

TEST_F(ControlsTest, AFieldIsANumberedPanelThatLetsPressesThrough) {
    auto* knob = view.add<Knob>(plugin, kMix, Rect{24, 90, 80, 91}, "");
    // The field is added after the knob and covers it, yet the lookup at {50, 100} must still find
    // the knob.
    auto* field = view.add<Field>(Rect{16, 64, 344, 216}, "Feel", 2);
    // The content keeps 8 pixels free on the left, right and bottom and 26 at the top: 344 - 16 =
    // 328 wide and 216 - 26 - 8 = 182 high.
    const Rect inner = field->contentRect();
    EXPECT_FLOAT_EQ(inner.x, 24.0f);
    EXPECT_FLOAT_EQ(inner.y, 90.0f);
    EXPECT_FLOAT_EQ(inner.w, 328.0f);
    EXPECT_FLOAT_EQ(inner.h, 182.0f);
    EXPECT_EQ(view.widgetAt({50, 100}), knob);
    EXPECT_FALSE(field->help());
    drawView();
}

TEST_F(ControlsTest, KnobWithToggleStacksAToggleOverAKnob) {
    const auto [knob, toggle] = addKnobWithToggle(view, plugin, kMix, kDelta, {1008, 434, 88, 171});
    ASSERT_EQ(view.widgets.size(), 2u);
    // The toggle comes first in the view's list although the helper returns the knob first.
    EXPECT_EQ(view.widgets[0].get(), toggle);
    EXPECT_EQ(view.widgets[1].get(), knob);
    EXPECT_FLOAT_EQ(toggle->bounds.y, 434.0f);
    EXPECT_FLOAT_EQ(toggle->bounds.h, 32.0f);
    // The knob is aligned with the bottom of the area, 434 + 171 - 91 = 514, and the toggle with
    // its top; the space left between them is 48.
    EXPECT_FLOAT_EQ(knob->bounds.y, 434.0f + 171.0f - 91.0f);
    EXPECT_FLOAT_EQ(knob->bounds.h, 91.0f);
    EXPECT_EQ(toggle->rowKeys()[0].label, "Delta");
}

// ---- Header

struct ZoomCase {
    double from;
    double to;
};

class ZoomStepTest : public ::testing::TestWithParam<ZoomCase> {};

// The steps are 0.75, 1, 1.5 and 2, then back to 0.75. A zoom between two steps goes to the next
// larger one, 1.25 to 1.5; 1.995 is close enough to count as 2, and larger values also wrap round.
TEST_P(ZoomStepTest, StepsThroughTheFourZooms) {
    EXPECT_DOUBLE_EQ(nextZoomStep(GetParam().from), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Header, ZoomStepTest,
                         ::testing::Values(ZoomCase{1.0, 1.5}, ZoomCase{1.5, 2.0}, ZoomCase{2.0, 0.75},
                                           ZoomCase{0.75, 1.0}, ZoomCase{1.25, 1.5}, ZoomCase{0.5, 0.75},
                                           ZoomCase{1.995, 0.75}, ZoomCase{3.0, 0.75}));

TEST(ZoomLabelTest, ShowsPerCentAfterABlank) {
    EXPECT_EQ(zoomLabel(1.0), "100 %");
    EXPECT_EQ(zoomLabel(0.75), "75 %");
    EXPECT_EQ(zoomLabel(1.5), "150 %");
}

class HeaderTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        header = view.add<Header>(plugin, view, Rect{0, 0, 1120, 48});
    }
    Header* header = nullptr;
};

TEST_F(HeaderTest, KeysSitAtTheRightEdge) {
    const Rect zoom = header->zoomKeyRect();
    const Rect help = header->helpKeyRect();
    // Counted from the right edge: 1120 - 16 - 56 = 1048 for the zoom key, then 1048 - 8 - 32 =
    // 1008 for the help key. Both keys have to stay under the fixed points that the tests below
    // press.
    EXPECT_FLOAT_EQ(zoom.x, 1048.0f);
    EXPECT_FLOAT_EQ(zoom.y, 8.0f);
    EXPECT_FLOAT_EQ(zoom.w, 56.0f);
    EXPECT_FLOAT_EQ(help.x, 1008.0f);
    EXPECT_FLOAT_EQ(help.w, 32.0f);
    EXPECT_FALSE(header->help());
}

TEST_F(HeaderTest, TheZoomKeyStepsTheZoom) {
    plugin.zoom = 1.0;
    // Four presses go once round the steps and end at the starting zoom.
    const double expected[] = {1.5, 2.0, 0.75, 1.0};
    for (const double zoom : expected) {
        view.mouseDown({1060, 20}, false, false);
        view.mouseUp();
        EXPECT_DOUBLE_EQ(plugin.zoom, zoom);
    }
}

TEST_F(HeaderTest, TheQuestionKeySwitchesHelpModeOnAndOff) {
    auto* knob = view.add<Knob>(plugin, kMix, Rect{100, 100, 80, 91}, "");
    view.mouseDown({1020, 20}, false, false);
    view.mouseUp();
    EXPECT_TRUE(view.helpMode);
    // In help mode, moving the pointer over a widget makes it the help target; leaving the mode
    // must clear that target too.
    view.mouseMove({140, 120}, false);
    EXPECT_EQ(view.helpTarget, knob);
    drawView(); // the overlay with the knob's card
    view.mouseDown({1020, 20}, false, false);
    view.mouseUp();
    EXPECT_FALSE(view.helpMode);
    EXPECT_EQ(view.helpTarget, nullptr);
}

// A press beside an open menu only closes it, except on the "?" key, which closes it and switches help.
struct PressBesideMenuCase {
    const char* name;
    Point at;
    bool helpAfter;
};

class PressBesideMenu : public HeaderTest, public ::testing::WithParamInterface<PressBesideMenuCase> {};

TEST_P(PressBesideMenu, ClosesTheMenu) {
    const PressBesideMenuCase& c = GetParam();
    view.openMenu({MenuItem{}}, {100, 100});
    drawView();
    view.mouseDown(c.at, false, false);
    view.mouseUp();
    EXPECT_EQ(view.menu, nullptr);
    EXPECT_EQ(view.helpMode, c.helpAfter);
    // An unchanged zoom shows that the press on the zoom key was used up by closing the menu.
    EXPECT_DOUBLE_EQ(plugin.zoom, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Header, PressBesideMenu,
                         ::testing::Values(PressBesideMenuCase{"HelpKey", {1020, 20}, true},
                                           PressBesideMenuCase{"ZoomKey", {1060, 20}, false},
                                           PressBesideMenuCase{"Empty", {600, 300}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderTest, WithoutAMarkTheMakersEmblemIsDrawn) {
    drawView();
    const NVGcolor emblem = colours::rgb(243, 126, 99);
    int shapes = 0;
    for (const DrawCall& call : canvas.calls) {
        shapes += call.kind == DrawCall::Fill && sameRgb(call.colour, emblem) ? 1 : 0;
    }
    EXPECT_EQ(shapes, 4);
}

TEST_F(HeaderTest, AMarkIsDrawnInTheAccentColour) {
    // The points of a glyph are fractions of its square, so this is a horizontal line at half
    // height from a tenth to nine tenths of the width.
    static constexpr GlyphCommand kLine[] = {{GlyphCommand::Move, {0.1f, 0.5f}, {}, {}},
                                             {GlyphCommand::Line, {0.9f, 0.5f}, {}, {}}};
    plugin.logo = Glyph{kLine, 2};
    drawView();
    int accentStrokes = 0;
    for (const DrawCall& call : canvas.calls) {
        if (call.kind == DrawCall::Stroke && sameRgb(call.colour, kAccentProbe)) {
            ++accentStrokes;
            // The mark's square spans 16 to 40; the 10 pixels on either side leave room for the
            // wider glow strokes.
            EXPECT_GE(call.bounds[0], 16.0f - 10.0f);
            EXPECT_LE(call.bounds[2], 40.0f + 10.0f);
        }
    }
    EXPECT_EQ(accentStrokes, 3); // two glow strokes and the line
}

} // namespace
} // namespace zel::ui
