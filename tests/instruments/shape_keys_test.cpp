/*
 * Presses, hovers and draws a row of five shape keys through a View and checks what reaches a fake
 * host. A press goes in as editor coordinates, the View passes it to the widget, and the effect is
 * read back from the fake's shape, its publish count and its draw toggles. Drawing is checked by
 * counting recorded fills of a given colour. The current theme outlives a fixture, so the test
 * that sets it also clears it.
 */
#include "fake_shape_host.h"
#include "shape/widgets/shape_keys.h"
#include "support/test_theme.h"
#include "ui/recording_canvas.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zel::ui {
namespace {

using test::kTestTheme;

using testing::FakeShapeHost;

// The layout's place for the keys: 264 wide, so each key is 46.4 wide with 8 between.
constexpr Rect kBounds{32.0f, 104.0f, 264.0f, 32.0f};

class ShapeKeysTest : public ::testing::Test {
protected:
    // The widget holds the fake's host and a callback that captures this, so fake is declared
    // before view and is destroyed after it.
    ShapeKeysTest() : view(EditorSize{1120.0f, 640.0f}) {
        keys = view.add<ShapeKeys>(kBounds, fake.host(), [this] { fake.toggleDraw(); });
    }
    void pressKey(int k) {
        // Aims near the middle of key k: keys repeat every 46.4 + 8 = 54.4, and 23 is about half a
        // key. Key 4 is pressed at x = 32 + 217.6 + 23 = 272.6.
        const Point p{kBounds.x + static_cast<float>(k) * 54.4f + 23.0f, kBounds.y + 16.0f};
        view.mouseMove(p, false);
        view.mouseDown(p, false, false);
        view.mouseUp();
    }

    FakeShapeHost fake;
    View view;
    ShapeKeys* keys = nullptr;
};

TEST_F(ShapeKeysTest, KeyGeometry) {
    const Rect last = keys->keyRect(4);
    EXPECT_FLOAT_EQ(last.x, kBounds.x + 4.0f * 54.4f);
    EXPECT_FLOAT_EQ(last.w, 46.4f);
    EXPECT_FLOAT_EQ(last.h, 32.0f);
    EXPECT_EQ(keys->keyAt({kBounds.x + 46.3f, kBounds.y}), 0u);
    EXPECT_EQ(keys->keyAt({kBounds.x + 46.5f, kBounds.y + 10.0f}), std::nullopt) << "the gap between keys";
    EXPECT_EQ(keys->keyAt({kBounds.x + 54.4f, kBounds.y + 31.9f}), 1u);
}

// Every key but Draw publishes, whether or not the shape changed.
TEST_F(ShapeKeysTest, KeysPublishEvenWhenNothingChanged) {
    struct Case {
        int key;
        ShapeKind kind;
        std::uint64_t steps;
        ShapeKind expectedKind;
        std::uint64_t expectedSteps;
    };
    // Halving stops at 1 step and doubling at 64, and the key still publishes at either limit.
    const Case cases[] = {
        {0, ShapeKind::Steps, 16, ShapeKind::Curve, 16}, {0, ShapeKind::Curve, 16, ShapeKind::Curve, 16},
        {1, ShapeKind::Curve, 16, ShapeKind::Steps, 16}, {1, ShapeKind::Steps, 16, ShapeKind::Steps, 16},
        {3, ShapeKind::Steps, 16, ShapeKind::Steps, 8},  {3, ShapeKind::Steps, 1, ShapeKind::Steps, 1},
        {4, ShapeKind::Curve, 32, ShapeKind::Curve, 64}, {4, ShapeKind::Steps, 64, ShapeKind::Steps, 64},
    };
    for (const Case& c : cases) {
        fake.shape = Shape{};
        fake.shape.kind = c.kind;
        fake.shape.stepCount = c.steps;
        fake.published = 0;
        pressKey(c.key);
        EXPECT_EQ(fake.shape.kind, c.expectedKind) << c.key;
        EXPECT_EQ(fake.shape.stepCount, c.expectedSteps) << c.key;
        EXPECT_EQ(fake.published, 1) << c.key;
        EXPECT_EQ(fake.drawToggles, 0);
    }
}

TEST_F(ShapeKeysTest, DrawTogglesWithoutPublishing) {
    pressKey(2);
    EXPECT_TRUE(fake.drawMode);
    pressKey(2);
    EXPECT_FALSE(fake.drawMode);
    EXPECT_EQ(fake.drawToggles, 2);
    EXPECT_EQ(fake.published, 0);
    EXPECT_EQ(fake.shape, Shape{});
}

TEST_F(ShapeKeysTest, PressBetweenKeysDoesNothing) {
    // Goes to the widget directly. The gap from 46.4 to 54.4 is inside the widget's bounds, so the
    // widget itself has to reject the press.
    keys->mouseDown({kBounds.x + 50.0f, kBounds.y + 16.0f}, false);
    EXPECT_EQ(fake.published, 0);
    EXPECT_EQ(fake.drawToggles, 0);
}

TEST_F(ShapeKeysTest, HelpText) {
    const auto help = keys->help();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title, "Curve, Steps, Draw");
    EXPECT_EQ(help->text,
              "Curve: a line through points. Steps: a row of levels, for gates. Draw: draw the curve "
              "by hand. / 2 and x 2: half or twice as many steps, the pattern as it was.");
}

int fillsOf(const RecordingCanvas& canvas, NVGcolor colour) {
    int n = 0;
    for (const DrawCall& call : canvas.calls) {
        if (call.kind == DrawCall::Fill && test::sameRgb(call.colour, colour)) {
            ++n;
        }
    }
    return n;
}

TEST_F(ShapeKeysTest, ActiveKeysFollowTheKindAndDrawMode) {
    RecordingCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    setCurrentTheme(&kTestTheme);
    // Draws one frame and counts its accent fills. The expected 1, 2, 1 hold only because each
    // beginFrame starts with an empty call list.
    auto activeFaces = [&] {
        canvas.beginFrame(1120.0f, 640.0f);
        keys->draw(canvas.context());
        canvas.endFrame();
        return fillsOf(canvas, themeColour(kTestTheme.accent));
    };
    EXPECT_EQ(activeFaces(), 1);
    fake.drawMode = true;
    // The key of the current kind stays lit beside the Draw key.
    EXPECT_EQ(activeFaces(), 2);
    fake.shape.kind = ShapeKind::Steps;
    fake.drawMode = false;
    EXPECT_EQ(activeFaces(), 1);
    // Hovering shows only the key under the pointer in the hover face.
    view.mouseMove({kBounds.x + 4.0f * 54.4f + 3.0f, kBounds.y + 3.0f}, false);
    activeFaces();
    EXPECT_EQ(fillsOf(canvas, colours::kKeyHover), 1);
    setCurrentTheme(nullptr);
}

} // namespace
} // namespace zel::ui
