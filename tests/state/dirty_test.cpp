// A host that tracks unsaved work hears of every change to what the saved state would hold, once per
// change, and of nothing else: not of a state it loaded itself, not of a change that changed nothing.
#include "state_product.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zel {
namespace {

using test::StateProduct;
using test::TestHost;

constexpr uint32_t kMix = 1;
constexpr uint32_t kMode = 2;

struct DirtyCase {
    const char* name;
    std::function<void(StateProduct&)> change;
    // Run first, outside what is counted.
    std::function<void(StateProduct&)> prepare = nullptr;
};

// A shape edit as the editor makes one: a product text changed inside a change.
void editShape(StateProduct& p) {
    p.beginChange();
    p.alpha = "edited";
    p.endChange();
}

const DirtyCase kChanges[] = {
    {"KnobDrag",
     [](StateProduct& p) {
         test::drag(p, kMix, {40, 60});
     }},
    {"ChoiceKey", [](StateProduct& p) { test::drag(p, kMode, {2}); }},
    {"TypedValue", [](StateProduct& p) { p.setParamFromText(kMix, "75"); }},
    {"ShapeEdit", editShape},
    {"DisplaySetting",
     [](StateProduct& p) {
         p.beginChange();
         p.display.glow = kGlowSteps[2];
         p.endChange();
     }},
    {"Dice", [](StateProduct& p) { p.diceCurrent(); }},
    {"Mutate", [](StateProduct& p) { p.mutateCurrent(); }},
    {"SwitchAB", [](StateProduct& p) { p.switchAB(); }},
    {"CopyToOther", [](StateProduct& p) { p.copyToOther(); }},
    {"Zoom", [](StateProduct& p) { p.setZoom(2.0); }},
    {"EditorSize",
     [](StateProduct& p) {
         p.rememberEditorSize({900.0f, 600.0f});
     }},
    {"Undo", [](StateProduct& p) { p.undo(); }, editShape},
    {"Redo", [](StateProduct& p) { p.redo(); },
     [](StateProduct& p) {
         editShape(p);
         p.undo();
     }},
    {"BuiltInPreset",
     [](StateProduct& p) {
         p.builtIns = {{"Loud", "C", "zel-state 1\nmix=90\n"}};
         p.loadPreset("Loud");
     }},
};

class DirtyTest : public ::testing::TestWithParam<DirtyCase> {
protected:
    TestHost host;
    StateProduct plugin{host.get()};
};

TEST_P(DirtyTest, EveryChangeToTheSavedStateMarksItDirty) {
    if (GetParam().prepare)
        GetParam().prepare(plugin);
    const std::string before = plugin.stateText();
    const int marksBefore = host.dirtyMarks;
    GetParam().change(plugin);
    ASSERT_NE(plugin.stateText(), before) << "the case must change the state";
    EXPECT_GE(host.dirtyMarks, marksBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, DirtyTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuietTest : ::testing::Test {
    TestHost host;
    StateProduct plugin{host.get()};
};

TEST_F(QuietTest, AStateTheHostLoadsIsNotUnsavedWork) {
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nmix=12\nui.zoom=2\nui.width=900\ntext.alpha=x\n"));
    EXPECT_EQ(plugin.paramValue(kMix), 12.0);
    EXPECT_EQ(host.dirtyMarks, 0);
}

TEST_F(QuietTest, ChangesThatChangeNothingSayNothing) {
    test::drag(plugin, kMix, {80, plugin.paramValue(kMix)});
    plugin.beginChange();
    plugin.endChange();
    plugin.setZoom(plugin.zoom);
    plugin.undo(); // nothing to undo
    EXPECT_EQ(host.dirtyMarks, 0);
}

TEST_F(QuietTest, OneDragIsOneMark) {
    test::drag(plugin, kMix, {10, 20, 30, 40});
    EXPECT_EQ(host.dirtyMarks, 1);
}

TEST_F(QuietTest, AHostWithoutTheStateExtensionIsNotAsked) {
    host.offerState = false;
    test::drag(plugin, kMix, {10});
    EXPECT_EQ(host.dirtyMarks, 0);
}

} // namespace
} // namespace zel
