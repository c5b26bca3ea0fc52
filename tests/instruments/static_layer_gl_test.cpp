// The View's static layer on a real OpenGL context: a frame composed of the layer and the live widgets must
// have the pixels of the same frame drawn whole, the layer is drawn once until something invalidates it,
// and widgets with plain strokes keep their place in the drawing order.
#include "ui/view.h"

#include "gl_context.h"

#include <memory>
#include <vector>

namespace zel::ui {
namespace {

using test::GlContext;
using test::XServer;

constexpr int kWidth = 120;
constexpr int kHeight = 80;

// A translucent rectangle over its bounds; how it counts as moving is set by the test.
class Block final : public Widget {
public:
    Block(Rect bounds, NVGcolor colour) : Widget(bounds), colour(colour) {}
    void draw(NVGcontext* ctx) override {
        ++draws;
        nvgBeginPath(ctx);
        nvgRect(ctx, bounds.x, bounds.y, bounds.w, bounds.h);
        nvgFillColor(ctx, colour);
        nvgFill(ctx);
        lastContext = ctx;
    }
    bool animating() const override { return moving; }
    bool plainStrokes() const override { return plain; }

    NVGcolor colour;
    bool moving = false;
    bool plain = false;
    int draws = 0;
    NVGcontext* lastContext = nullptr;
};

class StaticLayerGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new XServer;
        gl = new GlContext(server->name());
        plain = gl->vg != nullptr ? nvgCreateGL3(NVG_ANTIALIAS) : nullptr;
    }
    static void TearDownTestSuite() {
        if (plain != nullptr) {
            nvgDeleteGL3(plain);
        }
        delete gl;
        delete server;
    }
    void SetUp() override {
        ASSERT_NE(gl->vg, nullptr) << "no OpenGL 3.3 context on Xvfb";
        ASSERT_TRUE(target.ensure(gl->vg, kWidth, kHeight));
        // A backdrop, a moving block, a still block over the moving one, one apart from both.
        backdrop = view.add<Block>(Rect{4.0f, 4.0f, 112.0f, 72.0f}, nvgRGBAf(0.3f, 0.3f, 0.3f, 1.0f));
        moving = view.add<Block>(Rect{10.0f, 10.0f, 40.0f, 40.0f}, nvgRGBAf(1.0f, 0.0f, 0.0f, 0.5f));
        moving->moving = true;
        over = view.add<Block>(Rect{30.0f, 30.0f, 40.0f, 40.0f}, nvgRGBAf(0.0f, 1.0f, 0.0f, 0.5f));
        apart = view.add<Block>(Rect{90.0f, 10.0f, 20.0f, 20.0f}, nvgRGBAf(0.0f, 0.0f, 1.0f, 0.5f));
    }
    void TearDown() override {
        view.releaseFramebuffers();
        target.release();
    }

    // One frame into the target as the window draws it; with `layered` false the layer is left out, so
    // the View draws every widget.
    std::vector<unsigned char> frame(bool layered) {
        if (layered) {
            view.prepareStaticLayer(gl->vg, kWidth, kHeight, 1.0f);
        } else {
            view.invalidateStatic();
        }
        target.bind();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        nvgBeginFrame(gl->vg, kWidth, kHeight, 1.0f);
        view.draw(gl->vg, 0.016);
        nvgEndFrame(gl->vg);
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        FramebufferSlot::unbind();
        return pixels;
    }

    static XServer* server;
    static GlContext* gl;
    static NVGcontext* plain;
    FramebufferSlot target; // stands in for the window
    View view{EditorSize{static_cast<float>(kWidth), static_cast<float>(kHeight)}};
    Block* backdrop = nullptr;
    Block* moving = nullptr;
    Block* over = nullptr;
    Block* apart = nullptr;
};

XServer* StaticLayerGlTest::server = nullptr;
GlContext* StaticLayerGlTest::gl = nullptr;
NVGcontext* StaticLayerGlTest::plain = nullptr;

TEST_F(StaticLayerGlTest, ComposedFrameHasThePixelsOfTheFrameDrawnWhole) {
    const std::vector<unsigned char> whole = frame(false);
    EXPECT_EQ(frame(true), whole);
    EXPECT_FALSE(view.drawnLive(0));
    EXPECT_TRUE(view.drawnLive(1));
    EXPECT_TRUE(view.drawnLive(2)) << "over a moving widget, so drawn after it";
    EXPECT_FALSE(view.drawnLive(3));
    EXPECT_EQ(frame(true), whole) << "a second frame from the kept layer";
}

TEST_F(StaticLayerGlTest, StillWidgetsAreDrawnOnceUntilInvalidated) {
    frame(true);
    frame(true);
    frame(true);
    EXPECT_EQ(apart->draws, 1);
    EXPECT_EQ(moving->draws, 3);
    apart->colour = nvgRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
    view.invalidateStatic();
    const std::vector<unsigned char> layered = frame(true);
    EXPECT_EQ(apart->draws, 2);
    EXPECT_EQ(layered, frame(false)) << "the new colour is in the layer";
}

TEST_F(StaticLayerGlTest, HoveredWidgetIsDrawnLiveAndTheLayerIsDrawnWithoutIt) {
    frame(true);
    apart->hovered = true;
    const std::vector<unsigned char> hovered = frame(true);
    EXPECT_TRUE(view.drawnLive(3));
    EXPECT_EQ(apart->draws, 2) << "live now";
    EXPECT_EQ(hovered, frame(false));
    EXPECT_EQ(backdrop->draws, 3) << "a layer with it, one without it, the whole frame";
    frame(true); // the whole frame invalidated the layer
    frame(true);
    EXPECT_EQ(backdrop->draws, 4);
}

TEST_F(StaticLayerGlTest, PlainStrokeWidgetGoesThroughThePlainContextInItsPlace) {
    const std::vector<unsigned char> whole = frame(false);
    moving->plain = true;
    view.plainContext = plain;
    EXPECT_EQ(frame(true), whole) << "the block over it is still drawn on top";
    EXPECT_EQ(moving->lastContext, plain);
    EXPECT_EQ(over->lastContext, gl->vg);
    view.plainContext = nullptr;
}

TEST_F(StaticLayerGlTest, ResizedFrameDrawsTheLayerAgainAtTheNewSize) {
    frame(true);
    view.prepareStaticLayer(gl->vg, kWidth * 2, kHeight * 2, 2.0f);
    EXPECT_EQ(backdrop->draws, 2);
    view.prepareStaticLayer(gl->vg, kWidth * 2, kHeight * 2, 2.0f);
    EXPECT_EQ(backdrop->draws, 2);
}

} // namespace
} // namespace zel::ui
