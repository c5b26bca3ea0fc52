/*
 * Tests without OpenGL when the stage asks for frames, what it passes to its traces and how its
 * trails fade. Time enters through takeIn, which updates the traces and either restarts the fade
 * while one is active or runs it down. The animating state then follows from the traces, the
 * remaining fade and the frozen setting, which overrides both. A fake trace gives the tests
 * control of activity, and the last test uses a real waveform trace fed from a capture.
 */
#include "ui/recording_canvas.h"
#include "ui/stage.h"
#include "ui/theme.h"
#include "ui/view.h"
#include "ui/waveform_trace.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace zel::ui {
namespace {

constexpr Rect kBounds{32.0f, 144.0f, 1056.0f, 248.0f};

// A trace whose activity the test decides.
class FakeTrace final : public Trace {
public:
    void update(double) override { ++updates; }
    bool active() const override { return isActive; }
    void draw(NVGcontext*, Rect area, float glow) override {
        drawnArea = area;
        drawnGlow = glow;
        ++draws;
    }
    void drawTrail(NVGcontext*, Rect, float) override { ++trails; }

    bool isActive = false;
    int updates = 0;
    int draws = 0;
    int trails = 0;
    Rect drawnArea;
    // Starts below zero so that a trace that was never drawn can't pass for one drawn with glow 0.
    float drawnGlow = -1.0f;
};

class StageTest : public ::testing::Test {
protected:
    // The stage works on the fixture's settings, so a test can change them after construction.
    // They are declared before view and so outlive the stage in it.
    StageTest() : view(EditorSize{1120.0f, 640.0f}) {
        stage = view.add<Stage>(view, kBounds, settings);
        trace = stage->addTrace<FakeTrace>();
    }

    DisplaySettings settings;
    View view;
    Stage* stage = nullptr;
    FakeTrace* trace = nullptr;
};

TEST_F(StageTest, IdleStageAsksForNoFrames) {
    EXPECT_FALSE(stage->animating());
    stage->takeIn(0.016);
    EXPECT_FALSE(stage->animating());
    EXPECT_FALSE(view.anyAnimating());
}

TEST_F(StageTest, ActiveTraceAnimatesUntilFrozen) {
    trace->isActive = true;
    EXPECT_TRUE(stage->animating());
    settings.frozen = true;
    EXPECT_FALSE(stage->animating());
    EXPECT_FALSE(view.anyAnimating());
}

TEST_F(StageTest, FrozenStageTakesNoDataAndTouchesNoFramebuffer) {
    trace->isActive = true;
    settings.frozen = true;
    // No GL context exists here: a frozen prepare must return before it reaches the framebuffer.
    view.prepare(nullptr, 2.0f, 0.016);
    stage->takeIn(0.016);
    EXPECT_EQ(trace->updates, 0);
    EXPECT_EQ(trace->trails, 0);
    // Even an active trace starts no fade while the stage is frozen.
    EXPECT_DOUBLE_EQ(stage->fadeSecondsLeft(), 0.0);
    settings.frozen = false;
    stage->takeIn(0.016);
    EXPECT_EQ(trace->updates, 1);
}

// After the last activity the stage keeps asking for frames for trails x 8 seconds.
TEST_F(StageTest, FramesGoOnWhileTheTrailsFade) {
    struct Case {
        float trails;
        double seconds;
    };
    for (const Case c : {Case{0.0f, 0.0}, Case{0.2f, 1.6}, Case{0.7f, 5.6}}) {
        settings.trails = c.trails;
        trace->isActive = true;
        stage->takeIn(0.016);
        EXPECT_NEAR(stage->fadeSecondsLeft(), c.seconds, 1e-6);
        trace->isActive = false;
        // Stops 0.1 s short of the end, so 1.6 s still has 0.1 s to go and must animate. With
        // trails off there is no fade, and max keeps the time step from going negative.
        stage->takeIn(std::max(c.seconds - 0.1, 0.0));
        EXPECT_EQ(stage->animating(), c.seconds > 0.0) << c.trails;
        // The extra microsecond covers rounding in the float trails value, so the fade is surely
        // over.
        stage->takeIn(0.1 + 1e-6);
        EXPECT_FALSE(stage->animating()) << c.trails;
        // Time beyond the end leaves the rest at zero and doesn't take it negative.
        stage->takeIn(0.1);
        EXPECT_DOUBLE_EQ(stage->fadeSecondsLeft(), 0.0);
    }
}

// The result is the share to darken by, 1 - e^(-t / (2 x trails)), or 0 while that is below the
// step. Trails 0.7 gives a time constant of 1.4 s, so 0.08 s yields 0.0556 and waits, while 0.1 s
// yields 0.0689 and is applied. A caller has to keep adding up the time while it gets 0, or short
// frames would never fade. Trails of 0 give 1 even when no time has passed.
TEST(TrailDarkeningTest, FadesWithTwiceTheTrailsAsTimeConstantInStepsOfSixPercent) {
    EXPECT_FLOAT_EQ(trailDarkening(0.0, 0.0f), 1.0f) << "Off clears every frame";
    EXPECT_FLOAT_EQ(trailDarkening(0.016, 0.2f), 0.0f) << "1 - e^-0.04 = 0.039 waits";
    EXPECT_NEAR(trailDarkening(0.032, 0.2f), 0.0768837f, 1e-6f);
    EXPECT_FLOAT_EQ(trailDarkening(0.08, 0.7f), 0.0f) << "1 - e^(-0.08/1.4) = 0.0556 waits";
    EXPECT_NEAR(trailDarkening(0.1, 0.7f), 0.0689372f, 1e-6f);
    EXPECT_NEAR(trailDarkening(10.0, 0.7f), 0.9992095f, 1e-6f);
}

TEST_F(StageTest, DrawShowsThePanelAndTheTracesInTheStagesOwnCoordinates) {
    RecordingCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    settings.glow = 1.0f;
    canvas.beginFrame(1120.0f, 640.0f);
    view.draw(canvas.context(), 0.016);
    canvas.endFrame();
    EXPECT_EQ(trace->draws, 1);
    EXPECT_FLOAT_EQ(trace->drawnArea.x, 0.0f);
    EXPECT_FLOAT_EQ(trace->drawnArea.y, 0.0f);
    EXPECT_FLOAT_EQ(trace->drawnArea.w, kBounds.w);
    EXPECT_FLOAT_EQ(trace->drawnArea.h, kBounds.h);
    EXPECT_FLOAT_EQ(trace->drawnGlow, 1.0f);
    // The background, then the stage's panel; no trails image before the first prepare.
    ASSERT_EQ(canvas.calls.size(), 2u);
    EXPECT_FLOAT_EQ(canvas.calls[1].bounds[0], kBounds.x);
    EXPECT_FLOAT_EQ(canvas.calls[1].bounds[3], kBounds.bottom());
    EXPECT_EQ(canvas.calls[1].image, 0);
}

TEST_F(StageTest, NotHitTestableSoTheEditorOverItTakesThePointer) {
    EXPECT_FALSE(stage->hitTestable());
    // The point is inside kBounds, so only the stage's refusal of hits makes the result null.
    EXPECT_EQ(view.widgetAt({100.0f, 200.0f}), nullptr);
    const auto help = stage->help();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title, "Stage");
    EXPECT_EQ(help->text, "Shows what the plugin does to the sound as it happens.");
}

TEST_F(StageTest, RebuiltStageGetsTheSameFramebufferSlot) {
    // The fixture's stage has already taken its slot, so the count must not grow when the rebuilt
    // stage asks again. The fixture's stage pointer is not used after the reset.
    const auto slots = view.framebuffers.size();
    view.reset(EditorSize{1120.0f, 640.0f});
    view.add<Stage>(view, kBounds, settings);
    EXPECT_EQ(view.framebuffers.size(), slots);
}

// The real trace over a capture: a silent capture and a stopped shape stop the frames.
TEST(StageWithWaveformTest, SilentCaptureStopsTheFrames) {
    orv::DisplayCapture capture;
    capture.prepare(1000.0); // one frame per record
    DisplaySettings settings;
    // Without trails there is no fade time, so animating depends on the trace alone.
    settings.trails = 0.0f;
    View view(EditorSize{1120.0f, 640.0f});
    Stage* stage = view.add<Stage>(view, kBounds, settings);
    stage->addTrace<WaveformTrace>(capture, [] { return 1.0; });
    EXPECT_FALSE(stage->animating()) << "nothing written yet";

    const float zero = 0.0f;
    // At 1000 Hz each call completes one record, so this leaves 100 silent records for the next
    // takeIn.
    for (int i = 0; i < 100; ++i) {
        capture.record(&zero, &zero, 1, 0.0, 0.0, false);
    }
    stage->takeIn(0.016);
    EXPECT_FALSE(stage->animating()) << "silent records without a phase";

    const float loud = 0.5f;
    capture.record(&loud, &loud, 1, 0.0, 0.0, false);
    // Asked before takeIn: a loud record that is still waiting is enough to request a frame.
    EXPECT_TRUE(stage->animating()) << "sound arrives while the shape stands";
    capture.record(&zero, &zero, 1, 0.0, 0.0, false);
    stage->takeIn(0.016);
    EXPECT_FALSE(stage->animating()) << "it was dropped: no phase to place it by";

    // The same loud sample now comes with a phase of 0.25 and true as the last argument, so it can
    // be placed. The silent record after it doesn't remove the picture.
    capture.record(&loud, &loud, 1, 0.25, 0.0, true);
    capture.record(&zero, &zero, 1, -1.0, 0.0, false);
    stage->takeIn(0.016);
    EXPECT_TRUE(stage->animating()) << "a placed picture stays until the stage is frozen or rebuilt";
    settings.frozen = true;
    EXPECT_FALSE(stage->animating());
}

} // namespace
} // namespace zel::ui
