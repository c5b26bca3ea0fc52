// File drags over the editor. The window sets up no drop target on Linux, so the desktop refuses
// every drag by itself; the View's side of the path is still there for widgets that take files, and none of
// this product's widgets does.
#include "effect/descriptor.h"
#include "effect/tovrin.h"
#include "presets/widgets/browser_state.h"
#include "presets/widgets/preset_bar.h"
#include "presets/widgets/preset_browser.h"
#include "support/temp_folder.h"
#include "ui/controls.h"
#include "ui/probe_widget.h"
#include "ui/view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zel::test {
namespace {

using ui::Point;
using ui::Rect;
using ui::testing::ProbeWidget;

// The drop tests compare what arrives with this list, so both paths have to come through in this
// order, the space in the second included.
const std::vector<std::string> kFiles{"/tmp/loop.wav", "/tmp/Hard Pump.txt"};

class FileDragTest : public ::testing::Test {
protected:
    // Later widgets lie later in the view's list, which decides between several that take files.
    ProbeWidget* add(Rect r) { return view.add<ProbeWidget>(r); }

    ui::View view{EditorSize{400, 200}};
};

TEST_F(FileDragTest, OpenMenuLeavesNoTargetAndClearsTheOldOne) {
    ProbeWidget* taker = add({0, 0, 100, 100});
    taker->filesHere = true;
    ASSERT_TRUE(view.fileDragOver({5, 5}, kFiles));
    // The drag before this has made the probe the target, so there is something to clear. The menu
    // is asked for well away from (5, 5), the point the drag keeps using.
    view.openMenu({ui::MenuItem{}}, {300, 150});
    EXPECT_FALSE(view.fileDragOver({5, 5}, kFiles));
    EXPECT_FALSE(taker->fileTarget);
    EXPECT_EQ(view.fileWidget, nullptr);
    EXPECT_FALSE(view.fileDrop({5, 5}, kFiles));
    EXPECT_TRUE(taker->dropped.empty());
}

TEST_F(FileDragTest, DragThatLeavesLeavesNoTarget) {
    ProbeWidget* taker = add({0, 0, 100, 100});
    taker->filesHere = true;
    ASSERT_TRUE(view.fileDragOver({5, 5}, kFiles));
    ASSERT_TRUE(taker->fileTarget);
    // The assertions above prove that a target was set, so the cleared state below is the work of
    // this call.
    view.fileDragLeft();
    EXPECT_FALSE(taker->fileTarget);
    EXPECT_EQ(view.fileWidget, nullptr);
    EXPECT_TRUE(taker->dropped.empty());
}

TEST_F(FileDragTest, DropWhereNothingTakesFilesClearsTheTargetOfTheDrag) {
    ProbeWidget* taker = add({0, 0, 100, 100});
    taker->filesHere = true;
    // This probe keeps its defaults and takes nothing. It covers x from 200 to 300, so the drop at
    // x = 210 lands on a widget that refuses, while the drag's target is still the first probe.
    add({200, 0, 100, 100});
    ASSERT_TRUE(view.fileDragOver({5, 5}, kFiles));
    EXPECT_FALSE(view.fileDrop({210, 5}, kFiles));
    EXPECT_FALSE(taker->fileTarget);
    EXPECT_EQ(view.fileWidget, nullptr);
    EXPECT_TRUE(taker->dropped.empty());
}

TEST_F(FileDragTest, LastWidgetTakingFilesAnywhereWinsWhenTheOneUnderThePointerRefuses) {
    ProbeWidget* first = add({0, 0, 100, 100});
    ProbeWidget* last = add({200, 0, 100, 100});
    ProbeWidget* under = add({0, 100, 100, 100});
    first->filesAnywhere = true;
    last->filesAnywhere = true;
    // The point (5, 150) lies in the third probe, which has no flag set. Of the two that take
    // files anywhere, the one added later gets them.
    EXPECT_TRUE(view.fileDrop({5, 150}, kFiles));
    EXPECT_EQ(last->dropped, kFiles);
    EXPECT_TRUE(first->dropped.empty());
    EXPECT_TRUE(under->dropped.empty());
}

TEST_F(FileDragTest, RebuildForgetsTheTarget) {
    add({0, 0, 100, 100})->filesHere = true;
    ASSERT_TRUE(view.fileDragOver({5, 5}, kFiles));
    // The size stays the same, so only the rebuild can account for the lost target. The probe's
    // pointer isn't kept, as it must not be used after this.
    view.reset(view.size);
    EXPECT_EQ(view.fileWidget, nullptr);
    EXPECT_FALSE(view.fileDragOver({5, 5}, kFiles));
}

// The whole editor as the window builds it, with the browser closed and open.
class ProductFileDragTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Set before any widget is built, because the bar and the browser are both given this
        // state.
        browser.open = GetParam();
        const float w = view.size.w;
        const float h = view.size.h;
        view.add<ui::Header>(effect, view, Rect{0, 0, w, ui::kHeaderHeight});
        // The bar ends 128 short of the right edge: 232 + (w - 360) = w - 128.
        view.add<ui::PresetBar>(effect, view, browser.open, Rect{232, 8, w - 360, ui::kKeyHeight});
        effect.buildView(view);
        view.add<ui::PresetBrowser>(effect, view, browser, Rect{16, 48, w - 32, h - 64});
    }

    // Before the effect opens its preset library.
    const std::filesystem::path& presetFolder = usePrivatePresetFolder();
    // Members are initialised in the order of declaration: the folder has to be in place before
    // the effect, and the effect before the view, which takes its size from it.
    orv::Tovrin effect{orv::kTovrinIdentity};
    ui::View view{effect.editorSize()};
    ui::BrowserState browser;
};

TEST_P(ProductFileDragTest, EveryPointOfTheEditorRefusesFiles) {
    // Asks the widgets directly as well, since the grid below could miss a small one.
    for (const auto& widget : view.widgets)
        EXPECT_FALSE(widget->acceptsFiles(kFiles));
    int refused = 0;
    for (float y = 1; y < view.size.h; y += 8) {
        for (float x = 1; x < view.size.w; x += 8) {
            const Point p{x, y};
            // The drop is tried only where the drag was refused; a point fails if either of them
            // is taken.
            if (!view.fileDragOver(p, kFiles) && !view.fileDrop(p, kFiles))
                ++refused;
            else
                ADD_FAILURE() << "files taken at (" << x << ", " << y << ")";
        }
    }
    // With an empty view the loops would run no step and the test would pass without checking a
    // point.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(view.fileWidget, nullptr);
    for (const auto& widget : view.widgets)
        EXPECT_FALSE(widget->fileTarget);
}

INSTANTIATE_TEST_SUITE_P(Browser, ProductFileDragTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Open" : "Closed";
                         });

} // namespace
} // namespace zel::test
