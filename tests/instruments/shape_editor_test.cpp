/*
 * Drives the shape editor with simulated mouse input and checks what happens to the shape behind
 * it. The fixture puts the editor in a View and gives it callbacks into a FakeShapeHost, so a
 * press travels from the view through the editor into fake.shape, and published counts the changes
 * it announced. Most tests therefore check both the shape and that count, since a change nobody
 * hears of and a notice without need are both failures. The drawing tests render into a recording
 * canvas and look for fills by width and colour.
 */
#include "fake_shape_host.h"
#include "shape/widgets/shape_editor.h"
#include "support/test_theme.h"
#include "ui/recording_canvas.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace zel::ui {
namespace {

using test::kTestTheme;

using testing::FakeShapeHost;

// The origin is off zero so that mixing up view and widget coordinates shows. One unit of shape is
// 800 px across and 400 px up.
constexpr Rect kBounds{40.0f, 20.0f, 800.0f, 400.0f};

Shape shapeFrom(const std::string& text) {
    Shape shape;
    EXPECT_TRUE(shape.parse(text)) << text;
    return shape;
}

class ShapeEditorTest : public ::testing::Test {
protected:
    ShapeEditorTest() : view(EditorSize{900.0f, 500.0f}) {
        editor = view.add<ShapeEditor>(kBounds, fake.host(), display);
    }

    // Screen position of a shape position.
    static Point at(float x, float y) {
        // The y axis is flipped, as shape values grow upward: at(0.3, 0.8) is (40 + 240, 20 + 80)
        // = (280, 100).
        return {kBounds.x + x * kBounds.w, kBounds.y + (1.0f - y) * kBounds.h};
    }
    // The ring sits on the curve midway between a segment's two points, so it moves with the bend.
    // `segment` + 1 must be a valid point.
    Point ringOf(std::size_t segment) const {
        const float x = (fake.shape.points[segment].x + fake.shape.points[segment + 1].x) / 2.0f;
        return at(x, fake.shape.valueAt(x));
    }
    // Leaves the button down so that a test can look at dragMode; release() ends the drag.
    void press(Point p) {
        view.mouseMove(p, false);
        view.mouseDown(p, false, false);
    }
    void drag(Point p) { view.mouseMove(p, false); }
    void release() { view.mouseUp(); }
    // Sends only the second press, flagged as a double click. A test that needs the first click's
    // effect has to send it before.
    void doubleClickAt(Point p) {
        view.mouseMove(p, false);
        view.mouseDown(p, false, true);
        view.mouseUp();
    }

    // Declared before the view, and so destroyed after it, because the editor's callbacks point
    // into this object.
    FakeShapeHost fake;
    DisplaySettings display;
    View view;
    ShapeEditor* editor = nullptr;
};

TEST_F(ShapeEditorTest, FirstAndLastPointsMoveOnlyUpAndDown) {
    struct Case {
        std::size_t index;
        Point grab; // within reach of the point, inside the widget
        Point to;
        ShapePoint expected;
    };
    // The grabs are 6.7 px and 6.4 px off their points, within the reach of 9. The expected
    // heights are those of the pointer, so the offset of the grab is not carried along.
    const Case cases[] = {
        {0, {43.0f, 414.0f}, at(0.3f, 0.7f), {0.0f, 0.7f, 0.5f}},
        {1, {835.0f, 24.0f}, at(0.6f, 0.25f), {1.0f, 0.25f, 0.0f}},
    };
    for (const Case& c : cases) {
        fake.shape = Shape{};
        fake.published = 0;
        press(c.grab);
        EXPECT_EQ(editor->dragMode, ShapeDrag::MovePoint);
        EXPECT_EQ(fake.published, 0) << "grabbing a point changes nothing yet";
        drag(c.to);
        release();
        EXPECT_EQ(fake.shape.pointCount, 2u);
        EXPECT_FLOAT_EQ(fake.shape.points[c.index].x, c.expected.x);
        EXPECT_NEAR(fake.shape.points[c.index].y, c.expected.y, 1e-6f);
        EXPECT_FLOAT_EQ(fake.shape.points[c.index].bend, c.expected.bend);
        EXPECT_EQ(fake.published, 1);
        EXPECT_EQ(editor->dragMode, ShapeDrag::Idle);
    }
}

TEST_F(ShapeEditorTest, PressOnEmptySpaceAddsAPointAndDragsIt) {
    press(at(0.3f, 0.8f));
    ASSERT_EQ(fake.shape.pointCount, 3u);
    EXPECT_NEAR(fake.shape.points[1].x, 0.3f, 1e-6f);
    EXPECT_NEAR(fake.shape.points[1].y, 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(fake.shape.points[1].bend, 0.5f) << "both halves keep the split segment's bend";
    EXPECT_EQ(fake.published, 1);
    drag(at(0.45f, 0.1f));
    EXPECT_NEAR(fake.shape.points[1].x, 0.45f, 1e-6f);
    EXPECT_NEAR(fake.shape.points[1].y, 0.1f, 1e-6f);
    EXPECT_EQ(fake.published, 2);
    // Beyond the right neighbour the point stops 0.0005 before it; above the top it stays at full volume.
    drag({900.0f, -30.0f});
    // The pointer is at x = 860 / 800 = 1.075 and y = 1.125, outside the shape both ways, so both
    // limits apply in one move.
    EXPECT_NEAR(fake.shape.points[1].x, 1.0f - kMinGap, 1e-6f);
    EXPECT_FLOAT_EQ(fake.shape.points[1].y, 1.0f);
    release();
    drag(at(0.2f, 0.2f));
    EXPECT_EQ(fake.published, 3) << "moves after the release drag nothing";
}

TEST_F(ShapeEditorTest, PointsWinOverANearerRing) {
    // The first segment's ring lies 8 px right of the first point, the second point 16 px right.
    fake.shape = shapeFrom("curve;0,0.5,0 0.02,0.5,0 1,0.5,0;1");
    const Point ring = ringOf(0);
    EXPECT_EQ(editor->ringAt(ring), 0u);
    // The ring lies 8 px from both points, so a point and the ring are in reach at once, and the
    // first point is the one expected.
    EXPECT_EQ(editor->pointAt(ring), 0u);
    press(ring);
    EXPECT_EQ(editor->dragMode, ShapeDrag::MovePoint);
    drag({ring.x, ring.y - 40.0f});
    release();
    // 40 px up is 0.1 of the height of 400, from 0.5 to 0.6.
    EXPECT_NEAR(fake.shape.points[0].y, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(fake.shape.points[0].bend, 0.0f);
}

TEST_F(ShapeEditorTest, HitTestsReachNinePixels) {
    fake.shape = Shape{}; // points at (40, 420) and (840, 20)
    EXPECT_EQ(editor->pointAt({49.0f, 420.0f}), 0u);
    EXPECT_EQ(editor->pointAt({49.1f, 420.0f}), std::nullopt);
    // Distance is measured as a circle: 6 px both ways is 8.5 px and hits, 7 px both ways is 9.9
    // px and misses, though a square of 9 px would take both.
    EXPECT_EQ(editor->pointAt({840.0f - 6.0f, 20.0f + 6.0f}), 1u);
    EXPECT_EQ(editor->pointAt({840.0f - 7.0f, 20.0f + 7.0f}), std::nullopt);
    const Point ring = ringOf(0);
    EXPECT_EQ(editor->ringAt({ring.x, ring.y + 9.0f}), 0u);
    EXPECT_EQ(editor->ringAt({ring.x, ring.y + 9.5f}), std::nullopt);
}

// A rising segment from (0, 0) to (0.5, 1) and a falling one from there to (1, 0).
TEST_F(ShapeEditorTest, RingDragBendsBy125PixelsPerUnit) {
    struct Case {
        std::size_t segment;
        float startBend;
        float upward; // pixels
        float expected;
    };
    const Case cases[] = {
        {0, 0.0f, 62.5f, 0.5f},     // rising, up: bulges up
        {0, 0.0f, -62.5f, -0.5f},   // rising, down
        {0, 0.0f, 250.0f, 1.0f},    // clamped
        {1, 0.25f, 125.0f, -0.75f}, // falling, up: the bend goes down
        {1, 0.25f, 250.0f, -1.0f},  // clamped at -1
        {1, 0.25f, -50.0f, 0.65f},
    };
    for (const Case& c : cases) {
        fake.shape = shapeFrom("curve;0,0,0 0.5,1,0 1,0,0;1");
        fake.shape.setBend(c.segment, c.startBend);
        fake.published = 0;
        const Point ring = ringOf(c.segment);
        press(ring);
        ASSERT_EQ(editor->dragMode, ShapeDrag::Bend) << c.segment;
        EXPECT_EQ(fake.published, 0);
        // Half the way first, then all of it: the bend must come from the distance to the press,
        // since adding up both moves would give one and a half times the travel.
        drag({ring.x + 30.0f, ring.y - c.upward / 2.0f});
        drag({ring.x + 60.0f, ring.y - c.upward}); // sideways travel does not count
        release();
        EXPECT_NEAR(fake.shape.points[c.segment].bend, c.expected, 1e-5f) << c.segment << " " << c.upward;
        EXPECT_EQ(fake.shape.pointCount, 3u);
        EXPECT_FLOAT_EQ(fake.shape.points[1].x, 0.5f) << "a bend drag moves no point";
        EXPECT_EQ(fake.published, 2);
    }
}

TEST_F(ShapeEditorTest, PressTooCloseToAPointsPositionAddsNothingAndStartsNoDrag) {
    fake.shape = shapeFrom("curve;0,0,0 0.5,1,0 1,0,0;1");
    const Shape before = fake.shape;
    // The height keeps the press out of the point's reach, so it counts as empty space, but a new
    // point here would break the minimum gap of 0.0005.
    press(at(0.5003f, 0.1f)); // 360 px below the point, 0.0003 beside it
    EXPECT_EQ(editor->dragMode, ShapeDrag::Idle);
    drag(at(0.3f, 0.3f));
    release();
    EXPECT_EQ(fake.shape, before);
    EXPECT_EQ(fake.published, 0);
}

TEST_F(ShapeEditorTest, WithAllPointsInUseAPressOnEmptySpaceDoesNothing) {
    Shape full = shapeFrom("curve;0,0,0 1,0,0;1");
    for (std::size_t i = 1; i + 1 < kMaxPoints; ++i) {
        // insertPoint answers with a negative number when it refuses. The 126 inserts between the
        // two ends fill the shape to its 128 points.
        ASSERT_GE(full.insertPoint(static_cast<float>(i) / static_cast<float>(kMaxPoints - 1), 0.0f), 0);
    }
    ASSERT_EQ(full.pointCount, kMaxPoints);
    fake.shape = full;
    // The points are 1/127 apart, so the nearest one, at 64 / 127 = 0.5039, is 0.0009 away. That
    // is more than the minimum gap, which leaves the full shape as the only reason to refuse.
    press(at(0.503f, 0.5f));
    EXPECT_EQ(editor->dragMode, ShapeDrag::Idle);
    release();
    EXPECT_EQ(fake.shape, full);
    EXPECT_EQ(fake.published, 0);
}

TEST_F(ShapeEditorTest, DrawModeAtTheLeftEdgeSetsTheFirstPointsHeight) {
    fake.drawMode = true;
    press({kBounds.x, at(0.0f, 0.7f).y});
    EXPECT_EQ(editor->dragMode, ShapeDrag::Draw);
    release();
    EXPECT_EQ(fake.shape.pointCount, 2u);
    // The pointer stands at x = 0, where the first point already is, so the stroke moves that
    // point and adds none.
    EXPECT_NEAR(fake.shape.points[0].y, 0.7f, 1e-6f);
    EXPECT_EQ(fake.published, 1);
}

TEST_F(ShapeEditorTest, DrawStrokeReplacesOnlyThePointsThatWereThereBefore) {
    fake.shape = shapeFrom("curve;0,0,0.4 0.3,1,0.5 0.5,0.2,-0.5 0.7,1,0.3 1,0,0;1");
    fake.drawMode = true;
    press(at(0.2f, 0.5f));
    EXPECT_EQ(fake.published, 1);
    drag({at(0.2f, 0.5f).x + 1.0f, at(0.2f, 0.5f).y}); // 1/800 of the width: under 1/256, ignored
    EXPECT_EQ(fake.published, 1);
    for (float x : {0.4f, 0.6f}) {
        drag(at(x, 0.5f));
    }
    release();
    EXPECT_EQ(fake.published, 3);
    // The stroke's three points stand; 0.3 and 0.5 lay in its span and are gone; 0.7 lay beyond it.
    ASSERT_EQ(fake.shape.pointCount, 6u) << fake.shape.toText();
    const float xs[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.7f, 1.0f};
    const float ys[] = {0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(fake.shape.points[i].x, xs[i], 1e-6f) << i;
        EXPECT_NEAR(fake.shape.points[i].y, ys[i], 1e-6f) << i;
    }
    // Segments that touch the stroke become straight: the first point loses its bend of 0.4, and
    // the stroke's last point does not inherit the -0.5 of the segment it split. The segment from
    // 0.7 lay beyond the stroke and keeps 0.3.
    EXPECT_FLOAT_EQ(fake.shape.points[0].bend, 0.0f);
    EXPECT_FLOAT_EQ(fake.shape.points[3].bend, 0.0f);
    EXPECT_FLOAT_EQ(fake.shape.points[4].bend, 0.3f);
}

// A wavy stroke leaves a point for every draw step, 1/256 of the width apart, until the shape holds its
// 128 points; what the stroke laid is never taken back by its own later steps.
struct WavyStrokeCase {
    const char* name;
    int steps;
    std::size_t points;
};

class WavyStroke : public ShapeEditorTest, public ::testing::WithParamInterface<WavyStrokeCase> {};

TEST_P(WavyStroke, LeavesAPointPerDrawStep) {
    const WavyStrokeCase& c = GetParam();
    fake.drawMode = true;
    // A little over the draw step of 1/256, so that rounding cannot push a move below it and have
    // it ignored. The longest stroke ends at 0.02 + 200 * 0.0040 = 0.82, still inside the shape.
    constexpr float kStep = 1.0f / 256.0f + 1e-4f;
    const auto y = [](int i) { return i % 2 == 0 ? 0.25f : 0.75f; };
    press(at(0.02f, y(0)));
    for (int i = 1; i <= c.steps; ++i) {
        drag(at(0.02f + kStep * static_cast<float>(i), y(i)));
    }
    release();
    ASSERT_EQ(fake.shape.pointCount, c.points);
    for (std::size_t i = 1; i + 1 < c.points; ++i) {
        // Point 0 is the shape's left end, so stroke step 0 is point 1. In the case beyond the
        // limit this also proves that the first 126 stroke points stay and the later ones are
        // dropped.
        const int step = static_cast<int>(i) - 1;
        EXPECT_NEAR(fake.shape.points[i].x, 0.02f + kStep * static_cast<float>(step), 1e-4f) << i;
        EXPECT_NEAR(fake.shape.points[i].y, y(step), 1e-4f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, WavyStroke,
                         ::testing::Values(WavyStrokeCase{"Short", 40, 43},
                                           WavyStrokeCase{"UpToTheLimit", 125, 128},
                                           WavyStrokeCase{"BeyondTheLimit", 200, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeEditorTest, StepsPaintOnlyTheStepUnderThePointerEvenInDrawMode) {
    fake.shape = shapeFrom("steps;0,1,0 1,1,0;1 1 1 1");
    for (bool drawMode : {false, true}) {
        // Restored for the second pass, which must paint from the same start with draw mode on.
        fake.shape.levels = {1.0f, 1.0f, 1.0f, 1.0f};
        fake.drawMode = drawMode;
        fake.published = 0;
        press(at(0.1f, 0.25f));
        EXPECT_EQ(editor->dragMode, ShapeDrag::Paint);
        // Four steps of 0.25 each: 0.1 falls in step 0 and 0.6 in step 2, and step 1 never sees
        // the pointer.
        drag(at(0.6f, 0.75f));
        drag({kBounds.right() + 50.0f,
              kBounds.bottom() + 50.0f}); // past the right edge: the last step, silent
        release();
        EXPECT_NEAR(fake.shape.levels[0], 0.25f, 1e-6f);
        EXPECT_FLOAT_EQ(fake.shape.levels[1], 1.0f) << "the fast stroke skipped it";
        EXPECT_NEAR(fake.shape.levels[2], 0.75f, 1e-6f);
        EXPECT_FLOAT_EQ(fake.shape.levels[3], 0.0f);
        EXPECT_EQ(fake.shape.pointCount, 2u) << "the curve is left alone";
        EXPECT_EQ(fake.published, 3);
    }
}

TEST_F(ShapeEditorTest, DoubleClickOnEmptySpaceAddsThenRemovesThePoint) {
    const Point p = at(0.4f, 0.9f);
    press(p);
    release();
    ASSERT_EQ(fake.shape.pointCount, 3u);
    doubleClickAt(p);
    // Equality with the default shape also shows that adding and removing the point left the first
    // segment's bend as it was.
    EXPECT_EQ(fake.shape, Shape{});
    EXPECT_EQ(fake.published, 2);
}

TEST_F(ShapeEditorTest, DoubleClickOnARingStraightensItsSegment) {
    const Point ring = ringOf(0);
    press(ring);
    release();
    // Grabbing a ring without moving it is no change, so the one publish below belongs to the
    // double click.
    EXPECT_EQ(fake.published, 0);
    doubleClickAt(ring);
    EXPECT_FLOAT_EQ(fake.shape.points[0].bend, 0.0f);
    EXPECT_EQ(fake.shape.pointCount, 2u);
    EXPECT_EQ(fake.published, 1);
}

TEST_F(ShapeEditorTest, DoubleClickKeepsTheEndPointsButStillPublishes) {
    doubleClickAt({43.0f, 414.0f});
    EXPECT_EQ(fake.shape, Shape{});
    // The press is within reach of the first point, which may not be removed; the publish is
    // expected even though the shape stays the same.
    EXPECT_EQ(fake.published, 1);
}

TEST_F(ShapeEditorTest, DoubleClickWhereNothingIsChangesNothing) {
    // Unlike a plain press on empty space, a press flagged as a double click adds no point.
    doubleClickAt(at(0.2f, 0.95f));
    EXPECT_EQ(fake.published, 0);
}

// Painting steps and drawing strokes give a double click no meaning: its second press paints or draws.
TEST_F(ShapeEditorTest, OnStepsTheSecondPressOfADoubleClickPaints) {
    fake.shape.kind = ShapeKind::Steps;
    EXPECT_FALSE(editor->takesDoubleClick());
    doubleClickAt(at(0.05f, 0.25f));
    EXPECT_EQ(fake.published, 1);
    EXPECT_NEAR(fake.shape.levels[0], 0.25f, 0.01f);
    EXPECT_EQ(fake.shape.pointCount, 2u);
}

TEST_F(ShapeEditorTest, HelpText) {
    const auto help = editor->help();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title, "Shape");
    // Searching backwards from position 0 can match only there, so this tests for a beginning.
    EXPECT_EQ(help->text.rfind("The volume over one round; what the shape takes away is dimmed.", 0), 0u);
    EXPECT_NE(help->text.find("Line the dips up with the kick behind them."), std::string::npos);
}

class ShapeEditorDrawTest : public ShapeEditorTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ready());
        setCurrentTheme(&kTestTheme);
    }
    // The current theme is global, so it is cleared again to keep it from reaching later tests.
    // GoogleTest calls this even after a fatal failure in SetUp.
    void TearDown() override { setCurrentTheme(nullptr); }

    // The tests count on canvas.calls holding the latest frame alone: after a second drawing they
    // expect a fresh count, not a sum.
    void drawEditor() {
        canvas.beginFrame(900.0f, 500.0f);
        editor->draw(canvas.context());
        canvas.endFrame();
    }
    // Fills whose geometry spans the given width, accent-coloured at the given alpha.
    int accentFillsOfWidth(float width, float alpha) const {
        int n = 0;
        for (const DrawCall& call : canvas.calls) {
            const bool sized = std::fabs(call.bounds[2] - call.bounds[0] - width) < 0.01f;
            // Only the red channel is compared, 0xd4 / 255 = 0.831, so width and alpha must tell
            // the fill apart from others with the same red.
            const bool accent = std::fabs(call.colour.r - 0xd4 / 255.0f) < 1e-4f;
            if (call.kind == DrawCall::Fill && sized && accent && std::fabs(call.colour.a - alpha) < 1e-4f) {
                ++n;
            }
        }
        return n;
    }

    RecordingCanvas canvas;
};

TEST_F(ShapeEditorDrawTest, PlayheadDotOnlyWhileTheShapeMoves) {
    // The glow is changed after the editor was built and must take effect at the next drawing.
    display.glow = 1.0f;
    drawEditor();
    // The fake's playhead starts at -1, which stands for no movement.
    EXPECT_EQ(accentFillsOfWidth(9.0f, 0.8f), 0);
    fake.playhead = 0.25;
    drawEditor();
    EXPECT_EQ(accentFillsOfWidth(9.0f, 0.8f), 1);
    display.glow = 0.0f;
    drawEditor();
    EXPECT_EQ(accentFillsOfWidth(9.0f, 0.32f), 1);
}

TEST_F(ShapeEditorDrawTest, CurvesShowOnePointPerPointAndNoneForSteps) {
    drawEditor();
    // The default shape has two points, each drawn as a dot 7 px wide.
    EXPECT_EQ(accentFillsOfWidth(7.0f, 1.0f), 2);
    fake.shape.kind = ShapeKind::Steps;
    drawEditor();
    EXPECT_EQ(accentFillsOfWidth(7.0f, 1.0f), 0);
}

TEST_F(ShapeEditorDrawTest, DimmingCoversWhatTheStepsTakeAway) {
    fake.shape = shapeFrom("steps;0,1,0 1,1,0;1 0.5");
    drawEditor();
    const DrawCall* dim = nullptr;
    for (const DrawCall& call : canvas.calls) {
        // The dimming is recognised as a fill without red at alpha 0.55; if several match, the
        // last one is checked.
        if (call.kind == DrawCall::Fill && std::fabs(call.colour.a - 0.55f) < 1e-4f &&
            call.colour.r == 0.0f) {
            dim = &call;
        }
    }
    ASSERT_NE(dim, nullptr);
    // From the top edge down to the lowest level, half way down.
    EXPECT_FLOAT_EQ(dim->bounds[0], kBounds.x);
    EXPECT_FLOAT_EQ(dim->bounds[1], kBounds.y);
    EXPECT_FLOAT_EQ(dim->bounds[2], kBounds.right());
    // The second step's level of 0.5 lies half of the 400 px below the top. The fill spans the
    // full width although the first step, at 1, takes nothing away.
    EXPECT_FLOAT_EQ(dim->bounds[3], kBounds.y + 200.0f);
}

} // namespace
} // namespace zel::ui
