/*
 * Checks three small buttons in the stage's corner that change a DisplaySettings shared with the
 * test. A press aimed through buttonRect goes through the View to the widget, which writes the
 * next value into the settings, where the test reads it. The cycles start from the defaults, glow
 * 0.5 and trails 0.2, so each expected sequence begins with the step after its default. The tool
 * tip is found among the recorded draw calls by its position.
 */
#include "support/test_theme.h"
#include "ui/draw.h"
#include "ui/recording_canvas.h"
#include "ui/stage_controls.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zel::ui {
namespace {

using test::kTestTheme;

// The stage at the default editor size.
constexpr Rect kStage{32.0f, 144.0f, 1056.0f, 248.0f};

class StageControlsTest : public ::testing::Test {
protected:
    StageControlsTest() : view(EditorSize{1120.0f, 640.0f}) {
        controls = view.add<StageControls>(StageControls::cornerOf(kStage), settings);
    }
    void pressButton(std::size_t button) {
        const Rect r = controls->buttonRect(button);
        view.mouseDown({r.x + 11.0f, r.y + 11.0f}, false, false);
        view.mouseUp();
    }

    DisplaySettings settings;
    View view;
    StageControls* controls = nullptr;
};

TEST_F(StageControlsTest, SitInTheStagesTopRightCorner) {
    // The stage's right edge is 32 + 1056 = 1088, and the controls keep 6 from it and from the
    // top. The width of 70 is three buttons of 22 with gaps of 2, so button 2 starts 2 x 24 = 48
    // in.
    EXPECT_FLOAT_EQ(controls->bounds.x, 1088.0f - 6.0f - 70.0f);
    EXPECT_FLOAT_EQ(controls->bounds.y, 150.0f);
    EXPECT_FLOAT_EQ(controls->bounds.w, 70.0f);
    EXPECT_FLOAT_EQ(controls->bounds.h, 22.0f);
    EXPECT_FLOAT_EQ(controls->buttonRect(2).x, 1012.0f + 48.0f);
    EXPECT_FALSE(controls->backdrop);
}

TEST_F(StageControlsTest, GlowCyclesOffSoftBright) {
    const float expected[] = {1.0f, 0.0f, 0.5f, 1.0f};
    for (float glow : expected) {
        pressButton(StageControls::kGlow);
        EXPECT_FLOAT_EQ(settings.glow, glow);
    }
    // 0.3 is 0.2 away from 0.5 but 0.3 away from 0, so the next press steps on from 0.5 to 1.
    settings.glow = 0.3f; // counts as Soft
    EXPECT_EQ(controls->buttonName(StageControls::kGlow), "Glow Soft");
    pressButton(StageControls::kGlow);
    EXPECT_FLOAT_EQ(settings.glow, 1.0f);
}

TEST_F(StageControlsTest, TrailsCycleOffShortLong) {
    const float expected[] = {0.7f, 0.0f, 0.2f};
    for (float trails : expected) {
        pressButton(StageControls::kTrails);
        EXPECT_FLOAT_EQ(settings.trails, trails);
    }
    EXPECT_FLOAT_EQ(settings.glow, 0.5f);
    EXPECT_FALSE(settings.frozen);
}

TEST_F(StageControlsTest, FreezeFlips) {
    EXPECT_EQ(controls->buttonName(StageControls::kFreeze), "Freeze");
    pressButton(StageControls::kFreeze);
    EXPECT_TRUE(settings.frozen);
    EXPECT_EQ(controls->buttonName(StageControls::kFreeze), "Frozen");
    pressButton(StageControls::kFreeze);
    EXPECT_FALSE(settings.frozen);
}

TEST_F(StageControlsTest, PressesOutsideTheButtonsDoNothing) {
    const Rect glow = controls->buttonRect(StageControls::kGlow);
    controls->mouseDown({glow.right() + 1.0f, glow.y + 11.0f}, false); // the gap
    // The bottom edge is exclusive: a point exactly on it is already outside the button.
    controls->mouseDown({glow.x + 11.0f, glow.bottom()}, false);       // just below
    EXPECT_FLOAT_EQ(settings.glow, 0.5f);
    EXPECT_FLOAT_EQ(settings.trails, 0.2f);
}

TEST(SettingIndexTest, NearestStepTiesGoingLow) {
    struct Case {
        float value;
        std::size_t glow;
        std::size_t trails;
    };
    // The glow steps are 0, 0.5, 1 and the trails steps 0, 0.2, 0.7. Glow 0.25 and 0.75 lie
    // halfway and take the lower index, as does 0.1 for trails. Values beyond either end take the
    // first or last step.
    const Case cases[] = {
        {0.0f, 0, 0}, {0.25f, 0, 1}, {0.3f, 1, 1}, {0.75f, 1, 2}, {0.76f, 2, 2},
        {0.1f, 0, 0}, {0.5f, 1, 2},  {0.6f, 1, 2}, {-3.0f, 0, 0}, {9.0f, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingIndex(c.value, kGlowSteps), c.glow) << c.value;
        EXPECT_EQ(settingIndex(c.value, kTrailsSteps), c.trails) << c.value;
    }
}

TEST_F(StageControlsTest, HelpText) {
    const auto help = controls->help();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title, "Glow, Trails, Freeze");
    // A search by rfind from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(help->text.rfind("How the display looks; none of it changes the sound.", 0), 0u);
    EXPECT_NE(help->text.find("Freeze holds the picture, the sound goes on."), std::string::npos);
}

TEST_F(StageControlsTest, ToolTipNamesTheSettingLeftOfTheControls) {
    RecordingCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    setCurrentTheme(&kTestTheme);
    const Rect trails = controls->buttonRect(StageControls::kTrails);
    view.mouseMove({trails.x + 3.0f, trails.y + 3.0f}, false);
    canvas.beginFrame(1120.0f, 640.0f);
    const float width = labelWidth(canvas.context(), "Trails Short") + 16.0f;
    controls->draw(canvas.context());
    canvas.endFrame();
    const DrawCall* box = nullptr;
    int hoverFaces = 0;
    for (const DrawCall& call : canvas.calls) {
        // The recorded bounds are left, top, right, bottom. The tool tip is the fill whose right
        // edge is 6 left of the controls, here at 1012 - 6 = 1006.
        if (call.kind == DrawCall::Fill && std::fabs(call.bounds[2] - (controls->bounds.x - 6.0f)) < 1e-3f) {
            box = &call;
        }
        if (call.kind == DrawCall::Fill && std::fabs(call.colour.r - colours::kKeyHover.r) < 1e-4f) {
            ++hoverFaces;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->bounds[0], controls->bounds.x - 6.0f - width, 1e-3f);
    EXPECT_FLOAT_EQ(box->bounds[1], controls->bounds.y);
    EXPECT_FLOAT_EQ(box->bounds[3], controls->bounds.bottom());
    EXPECT_EQ(hoverFaces, 1);
    setCurrentTheme(nullptr);
}

TEST_F(StageControlsTest, NoToolTipWhenNotOverAButton) {
    RecordingCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    const Rect glow = controls->buttonRect(StageControls::kGlow);
    view.mouseMove({glow.right() + 1.0f, glow.y + 3.0f}, false); // in the gap
    canvas.beginFrame(1120.0f, 640.0f);
    controls->draw(canvas.context());
    canvas.endFrame();
    for (const DrawCall& call : canvas.calls) {
        // A tool tip would end at x - 6 and be at least 16 wide, so it would start at x - 22 or
        // further left and fail this limit.
        EXPECT_GE(call.bounds[0], controls->bounds.x - 8.0f);
    }
}

} // namespace
} // namespace zel::ui
