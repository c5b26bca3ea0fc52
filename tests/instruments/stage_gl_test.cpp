// The stage's trails framebuffer on a real OpenGL 3.3 context: an Xvfb server of the test's own and an
// offscreen GLX surface, no window.
#include "ui/stage.h"
#include "ui/view.h"

#include "gl_context.h"

#include <array>

namespace zel::ui {
namespace {

using test::GlContext;
using test::XServer;

// Lays a white rectangle into the trails while `lit`.
class PaintingTrace final : public Trace {
public:
    // Counts calls only, which shows whether prepare took in new data or skipped it.
    void update(double) override { ++updates; }
    bool active() const override { return lit; }
    void draw(NVGcontext*, Rect, float) override {}
    void drawTrail(NVGcontext* ctx, Rect area, float) override {
        if (!lit) {
            return;
        }
        nvgBeginPath(ctx);
        // Only the left half is painted: on a stage 40 wide that is x from 0 to 20, so the tests
        // read x = 5 as painted and x = 30 as untouched.
        nvgRect(ctx, area.x, area.y, area.w / 2.0f, area.h);
        nvgFillColor(ctx, nvgRGBAf(1.0f, 1.0f, 1.0f, alpha));
        nvgFill(ctx);
    }

    bool lit = true;
    float alpha = 1.0f;
    int updates = 0;
};

class StageGlTest : public ::testing::Test {
protected:
    // One server and one context serve the whole suite. The context connects by the server's name,
    // so the server is created first and deleted last.
    static void SetUpTestSuite() {
        server = new XServer;
        gl = new GlContext(server->name());
    }
    static void TearDownTestSuite() {
        delete gl;
        delete server;
    }
    void SetUp() override {
        // A fatal failure here skips the test body, which would otherwise use a missing context.
        ASSERT_NE(gl->vg, nullptr) << "no OpenGL 3.3 context on Xvfb";
        view.releaseFramebuffers();
        stage = view.add<Stage>(view, Rect{10.0f, 10.0f, 40.0f, 20.0f}, settings);
        trace = stage->addTrace<PaintingTrace>();
    }
    // Releases the framebuffers while the suite's GL context still exists.
    void TearDown() override { view.releaseFramebuffers(); }

    // Red of a device pixel of the trails picture (0..255), y counted from the top of the stage.
    int trailRed(int x, int y) {
        FramebufferSlot& slot = *view.framebuffers[0];
        slot.bind();
        std::array<unsigned char, 4> pixel{};
        // OpenGL counts rows from the bottom, so y = 10 in a picture 20 high reads row 20 - 1 - 10
        // = 9.
        glReadPixels(x, slot.height() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        FramebufferSlot::unbind();
        return pixel[0];
    }

    static XServer* server;
    static GlContext* gl;
    DisplaySettings settings;
    View view{EditorSize{100.0f, 100.0f}};
    Stage* stage = nullptr;
    PaintingTrace* trace = nullptr;
};

XServer* StageGlTest::server = nullptr;
GlContext* StageGlTest::gl = nullptr;

TEST_F(StageGlTest, FramebufferHasTheStagesSizeInDevicePixels) {
    stage->prepare(gl->vg, 1.5f, 0.016);
    const FramebufferSlot& slot = *view.framebuffers[0];
    EXPECT_EQ(slot.width(), 60);
    EXPECT_EQ(slot.height(), 30);
    EXPECT_NE(slot.image(), 0);
    // Starts at -1 so that the expected 0 can only have come from OpenGL.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "the window's framebuffer is bound again";
    EXPECT_EQ(trace->updates, 1);
}

TEST_F(StageGlTest, TrailsAddUpAndFadeInStepsOfAtLeastSixPercent) {
    settings.trails = 0.2f;
    trace->alpha = 0.5f;
    stage->prepare(gl->vg, 1.0f, 0.016);
    EXPECT_NEAR(trailRed(5, 10), 128, 1) << "added onto the black of a new framebuffer";
    EXPECT_EQ(trailRed(30, 10), 0);
    // The first 0.016 s alone would darken by 3.9 %, below the step, so that time is carried over
    // to the next frame. The red then goes from 128 to about 118 + 128 = 246, and two unlit frames
    // later to about 227.
    const double kept = 1.0 - 0.0768837; // 0.032 s at a time constant of 0.4 s: 1 - e^-0.08
    stage->prepare(gl->vg, 1.0f, 0.016); // 0.032 s since the framebuffer began: darkened, then added to
    const int second = trailRed(5, 10);
    EXPECT_NEAR(second, 128 * kept + 128, 1.5);
    trace->lit = false;
    stage->prepare(gl->vg, 1.0f, 0.016);
    EXPECT_EQ(trailRed(5, 10), second) << "3.9 % is not drawn yet";
    stage->prepare(gl->vg, 1.0f, 0.016);
    EXPECT_NEAR(trailRed(5, 10), second * kept, 1.5);
}

TEST_F(StageGlTest, TrailsOffClearEveryFrame) {
    settings.trails = 0.0f;
    stage->prepare(gl->vg, 1.0f, 0.016);
    EXPECT_EQ(trailRed(5, 10), 255);
    trace->lit = false;
    stage->prepare(gl->vg, 1.0f, 0.016);
    EXPECT_EQ(trailRed(5, 10), 0);
}

TEST_F(StageGlTest, FrozenKeepsThePicture) {
    settings.trails = 0.0f;
    stage->prepare(gl->vg, 1.0f, 0.016);
    settings.frozen = true;
    trace->lit = false;
    // With trails off, an unfrozen frame would clear the white, so its survival shows that the
    // whole frame was skipped.
    stage->prepare(gl->vg, 1.0f, 0.5);
    EXPECT_EQ(trailRed(5, 10), 255);
    EXPECT_EQ(trace->updates, 1);
}

TEST_F(StageGlTest, RebuiltStageKeepsTheTrailsUntilItsSizeChanges) {
    settings.trails = 0.7f;
    stage->prepare(gl->vg, 1.0f, 0.016);
    view.reset(EditorSize{100.0f, 100.0f});
    // The rebuilt stage gets no trace, so any white must come from the kept framebuffer. At trails
    // 0.7 the time constant is 1.4 s, and these short frames stay below the darkening step, which
    // leaves the red at exactly 255.
    Stage* rebuilt = view.add<Stage>(view, Rect{10.0f, 10.0f, 40.0f, 20.0f}, settings);
    rebuilt->prepare(gl->vg, 1.0f, 0.016);
    EXPECT_EQ(trailRed(5, 10), 255);
    view.reset(EditorSize{100.0f, 100.0f});
    rebuilt = view.add<Stage>(view, Rect{10.0f, 10.0f, 41.0f, 20.0f}, settings);
    rebuilt->prepare(gl->vg, 1.0f, 0.016);
    EXPECT_EQ(trailRed(5, 10), 0) << "a new size starts black";
}

} // namespace
} // namespace zel::ui
