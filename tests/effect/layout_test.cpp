// The effect's editor layout in a View without a window: which widgets may cover the shape, which controls
// are drawn dimmed in which mode, and texts that must stay in their cells.
#include "effect/descriptor.h"
#include "effect/tovrin.h"
#include "effect/widgets/tovrin_view.h"
#include "shape/widgets/shape_editor.h"
#include "support/clap_test_host.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "ui/controls.h"
#include "ui/recording_canvas.h"
#include "ui/stage_controls.h"
#include "ui/theme.h"
#include "ui/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using zel::ui::DrawCall;
using zel::ui::Knob;
using zel::ui::Rect;
using zel::ui::ShapeEditor;
using zel::ui::View;
using zel::ui::Widget;

bool overlaps(Rect a, Rect b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool inside(const float bounds[4], Rect cell) {
    return bounds[0] >= cell.x && bounds[2] <= cell.right() && bounds[1] >= cell.y &&
           bounds[3] <= cell.bottom();
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ready());
        zel::ui::setCurrentTheme(&zel::test::kTestTheme);
        effect = std::make_unique<Tovrin>(kTovrinIdentity);
        buildTovrinView(*effect, view);
    }
    void TearDown() override { zel::ui::setCurrentTheme(nullptr); }

    template <class T>
    std::vector<T*> widgetsOf() const {
        std::vector<T*> found;
        for (const auto& w : view.widgets)
            if (auto* t = dynamic_cast<T*>(w.get()))
                found.push_back(t);
        return found;
    }

    Knob* knobOf(uint32_t id) const {
        for (Knob* k : widgetsOf<Knob>())
            if (k->paramId() == id)
                return k;
        return nullptr;
    }

    // The draw calls that lie within a rectangle.
    std::vector<DrawCall> callsIn(Rect r) {
        canvas.beginFrame(view.size.w, view.size.h);
        view.draw(canvas.context(), 0.0);
        canvas.endFrame();
        std::vector<DrawCall> found;
        for (const DrawCall& call : canvas.calls)
            if (inside(call.bounds, r))
                found.push_back(call);
        return found;
    }

    zel::test::TempFolder folder;
    zel::test::ScopedEnv presets{"ZEL_PRESETS", folder.path().string()};
    zel::test::HostRecord host;
    std::unique_ptr<Tovrin> effect;
    View view{zel::EditorSize{1120.0f, 640.0f}};
    zel::ui::RecordingCanvas canvas;
};

// Widgets drawn after the shape editor lie on top of it: none of them may cover any part of it, or they
// would hide points (the default shape ends in the stage's top right corner) and take their presses.
TEST_F(LayoutTest, NothingDrawnAfterTheShapeEditorCoversIt) {
    auto it = std::find_if(view.widgets.begin(), view.widgets.end(),
                           [](const auto& w) { return dynamic_cast<ShapeEditor*>(w.get()) != nullptr; });
    ASSERT_NE(it, view.widgets.end());
    const auto* shapeEditor = static_cast<ShapeEditor*>(it->get());
    const zel::ui::Point end = shapeEditor->toScreen(1.0f, 1.0f);
    EXPECT_EQ(view.widgetAt({end.x - 1.0f, end.y + 1.0f}), shapeEditor);
    for (++it; it != view.widgets.end(); ++it)
        EXPECT_FALSE(overlaps((*it)->bounds, shapeEditor->bounds)) << typeid(**it).name();
    ASSERT_EQ(widgetsOf<zel::ui::StageControls>().size(), 1u);
}

// Every knob's label and value stay inside the knob's cell at the smallest editor ("COMPLEXITY" is wider
// than its 76 px at the label style's letter spacing).
TEST_F(LayoutTest, KnobTextsStayInTheirCells) {
    const std::vector<DrawCall> calls = callsIn({0.0f, 0.0f, view.size.w, view.size.h});
    for (const Knob* knob : widgetsOf<Knob>()) {
        const Rect b = knob->bounds;
        int texts = 0;
        for (const DrawCall& call : calls) {
            const float cx = (call.bounds[0] + call.bounds[2]) / 2.0f;
            const float cy = (call.bounds[1] + call.bounds[3]) / 2.0f;
            if (call.kind != DrawCall::Triangles || !b.contains({cx, cy}))
                continue;
            ++texts;
            EXPECT_GE(call.bounds[0], b.x) << *knob->paramId();
            EXPECT_LE(call.bounds[2], b.right()) << *knob->paramId();
        }
        EXPECT_GE(texts, 2) << "value and label of " << *knob->paramId();
    }
}

// Speed acts only while Timing is Free, Threshold only while a trigger is on; a control that does not act is
// drawn dimmed and can still be set.
struct IdleCase {
    const char* name;
    double timing;
    double trigger;
    bool speedActs;
    bool thresholdActs;
};

class IdleControls : public LayoutTest, public ::testing::WithParamInterface<IdleCase> {
protected:
    // The strongest alpha among the knob's fills and strokes.
    float strongestAlpha(uint32_t id) {
        float strongest = 0.0f;
        for (const DrawCall& call : callsIn(knobOf(id)->bounds))
            if (call.kind != DrawCall::Triangles)
                strongest = std::max(strongest, call.colour.a);
        return strongest;
    }
};

TEST_P(IdleControls, AreDimmedAndStillEditable) {
    const IdleCase& c = GetParam();
    effect->setParamValue(kTiming, c.timing);
    effect->setParamValue(kTrigger, c.trigger);
    EXPECT_EQ(strongestAlpha(kSpeed) > 0.9f, c.speedActs);
    EXPECT_EQ(strongestAlpha(kThreshold) > 0.9f, c.thresholdActs);
    EXPECT_GT(strongestAlpha(kSpeed), 0.3f) << "dimmed, not hidden";
    EXPECT_GT(strongestAlpha(kDepth), 0.9f);

    for (const uint32_t id : {kSpeed, kThreshold}) {
        const double before = effect->paramValue(id);
        const Rect b = knobOf(id)->bounds;
        view.wheel({b.x + b.w / 2.0f, b.y + 20.0f}, 1.0f, false);
        EXPECT_GT(effect->paramValue(id), before) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, IdleControls,
                         ::testing::Values(IdleCase{"StraightOff", 0.0, 0.0, false, false},
                                           IdleCase{"FreeInput", 3.0, 1.0, true, true},
                                           IdleCase{"FreeOff", 3.0, 0.0, true, false},
                                           IdleCase{"TripletSidechain", 1.0, 2.0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orv
