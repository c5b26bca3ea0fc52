/*
 * Draws a View in help mode into a recording canvas and checks the overlay by the draw calls it
 * leaves behind: where the help card lies, how far apart its text lines are, what is dimmed and
 * what is outlined. The fixture switches help mode on and fills in the about texts; a test then
 * adds probe widgets and may set helpTarget by hand. card() draws one frame and searches
 * canvas.calls, which can still be read after it returns.
 */
#include "probe_widget.h"
#include "ui/recording_canvas.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zel::ui {
namespace {

using testing::ProbeWidget;

// Alpha is compared too, so the same red, green and blue at another opacity doesn't match.
bool isColour(NVGcolor c, NVGcolor expected) {
    return std::abs(c.r - expected.r) < 1e-4f && std::abs(c.g - expected.g) < 1e-4f &&
           std::abs(c.b - expected.b) < 1e-4f && std::abs(c.a - expected.a) < 1e-4f;
}

class HelpOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test draws
        // on a canvas that isn't ready.
        ASSERT_TRUE(canvas.ready());
        view.helpMode = true;
        view.aboutTitle = "Tester";
        view.aboutText = "Shapes the volume.";
        view.version = "1.2.3";
        view.makerLine = "Vemko";
    }

    ProbeWidget* addWithHelp(Rect bounds) {
        auto* w = view.add<ProbeWidget>(bounds, "Knob");
        w->helpText = "Turns the thing up and down.";
        return w;
    }

    // The card: the one panel-coloured fill 270 wide.
    Rect card() {
        canvas.beginFrame(view.size.w, view.size.h);
        view.draw(canvas.context(), 0.0);
        canvas.endFrame();
        for (const DrawCall& call : canvas.calls) {
            // bounds holds left, top, right and bottom, so width and height are differences.
            const float w = call.bounds[2] - call.bounds[0];
            if (call.kind == DrawCall::Fill && isColour(call.colour, colours::kPanel) &&
                std::abs(w - 270.0f) < 0.01f) {
                return {call.bounds[0], call.bounds[1], w, call.bounds[3] - call.bounds[1]};
            }
        }
        // ADD_FAILURE doesn't leave the function: the caller gets an empty Rect and its own checks
        // run on.
        ADD_FAILURE() << "no card";
        return {};
    }

    View view{EditorSize{800, 600}};
    RecordingCanvas canvas;
};

TEST_F(HelpOverlayTest, WithoutATargetThePluginsCardIsCentredAtTheTop) {
    const Rect c = card();
    // Centred: (800 - 270) / 2 = 265.
    EXPECT_FLOAT_EQ(c.x, 265.0f);
    EXPECT_FLOAT_EQ(c.y, 64.0f);
    EXPECT_GT(c.h, 43.0f + 2.0f * 13.0f); // the text and the hint below it
}

TEST_F(HelpOverlayTest, TheCardGoesBelowItsWidgetPushedInFromTheEdge) {
    view.helpTarget = addWithHelp({100, 100, 80, 91});
    const Rect c = card();
    EXPECT_FLOAT_EQ(c.x, 8.0f); // 140 - 135 would leave the editor's side margin
    // The widget ends at 100 + 91 = 191, and the card starts 10 px below that.
    EXPECT_FLOAT_EQ(c.y, 201.0f);
}

// The body style's lines are 1.4 em apart: 18.2 px at 13 px.
TEST_F(HelpOverlayTest, BodyLinesAreTheStylesLineHeightApart) {
    auto* w = view.add<ProbeWidget>(Rect{300, 100, 80, 91}, "Knob");
    w->helpText =
        "Ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill "
        "ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill ill";
    view.helpTarget = w;
    canvas.beginFrame(view.size.w, view.size.h, 10.0f); // tenths of a pixel
    view.draw(canvas.context(), 0.0);
    canvas.endFrame();
    std::vector<float> tops;
    for (const DrawCall& call : canvas.calls)
        if (call.kind == DrawCall::Triangles && isColour(call.colour, colours::kText))
            tops.push_back(call.bounds[1]);
    // Three lines give at least two gaps to compare.
    ASSERT_GE(tops.size(), 3u);
    // Positions are rounded to tenths here, so a gap may miss 18.2 by one such step; 0.11 allows
    // that and little more.
    for (size_t i = 1; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i] - tops[i - 1], 1.4f * 13.0f, 0.11f) << i;
}

// Below the widget the card would start at 500 + 91 + 10 = 601, past the editor's 600, so it ends
// 10 px above the widget's top instead.
TEST_F(HelpOverlayTest, NearTheBottomTheCardGoesAbove) {
    view.helpTarget = addWithHelp({300, 500, 80, 91});
    const Rect c = card();
    EXPECT_FLOAT_EQ(c.x, 340.0f - 135.0f);
    EXPECT_FLOAT_EQ(c.y + c.h, 490.0f);
}

TEST_F(HelpOverlayTest, TheOverlayDimsBelowTheHeaderAndOutlinesWidgetsWithHelp) {
    ProbeWidget* target = addWithHelp({100, 100, 80, 91});
    addWithHelp({300, 100, 80, 91});
    view.add<ProbeWidget>(Rect{500, 100, 80, 91}); // no help: no outline
    view.helpTarget = target;
    card();
    int outlines = 0;
    bool dimmed = false;
    for (const DrawCall& call : canvas.calls) {
        if (call.kind == DrawCall::Fill && isColour(call.colour, colours::kOverlay)) {
            dimmed = true;
            EXPECT_FLOAT_EQ(call.bounds[1], 48.0f);
        }
        // The widgets span y 100 to 191. A stroke that starts above and ends below that span
        // surrounds one of them; either line width counts.
        if (call.kind == DrawCall::Stroke && (call.strokeWidth == 1.0f || call.strokeWidth == 2.0f) &&
            call.bounds[1] < 100.0f && call.bounds[3] > 191.0f) {
            ++outlines;
        }
    }
    EXPECT_TRUE(dimmed);
    EXPECT_EQ(outlines, 2);
}

} // namespace
} // namespace zel::ui
