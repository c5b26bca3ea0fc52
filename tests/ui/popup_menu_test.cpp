/*
 * Checks a popup menu's panel geometry, clicks and submenus by driving PopupMenu directly, without
 * a View. A test builds the items, opens the menu at a point in an 800 by 600 area and calls
 * layOut(), which draws one frame. Only then are rects and rows read from openLevels(), and the
 * pointer positions are computed from them. A submenu opens as a second level when the pointer
 * moves over its entry, and needs another layOut() before its own rows are used.
 */
#include "ui/draw.h"
#include "ui/popup_menu.h"
#include "ui/recording_canvas.h"

#include <gtest/gtest.h>

namespace zel::ui {
namespace {

// The kind stays at MenuItem's default, which serves as the plain command here. An action left out
// is an empty std::function, so such an entry has nothing to run.
MenuItem command(std::string label, bool enabled = true, std::function<void()> action = {}) {
    MenuItem item;
    item.label = std::move(label);
    item.enabled = enabled;
    item.action = std::move(action);
    return item;
}

MenuItem ofKind(int32_t kind, std::string label = {}) {
    MenuItem item;
    item.kind = kind;
    item.label = std::move(label);
    return item;
}

class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(canvas.ready()); }

    // Layout happens while drawing, so this has to run before a test reads rows or rects, and
    // again after a new level has opened.
    void layOut(PopupMenu& menu) {
        canvas.beginFrame(area.w, area.h);
        menu.draw(canvas.context());
        canvas.endFrame();
    }

    RecordingCanvas canvas;
    EditorSize area{800, 600};
};

TEST_F(PopupMenuTest, AResetOnlyMenuIs150By36) {
    PopupMenu menu({command("Reset to 1/4")}, {100, 100}, area);
    layOut(menu);
    const Rect r = menu.openLevels()[0].rect;
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    EXPECT_FLOAT_EQ(r.y, 100.0f);
    EXPECT_FLOAT_EQ(r.w, 150.0f);
    EXPECT_FLOAT_EQ(r.h, 36.0f);
    // The first row starts 5 px below the panel's top edge.
    EXPECT_FLOAT_EQ(menu.openLevels()[0].rows[0].y, 105.0f);
}

TEST_F(PopupMenuTest, ALongLabelWidensThePanel) {
    const std::string label = "Reset to a very long value....";
    PopupMenu menu({command(label)}, {100, 100}, area);
    layOut(menu);
    // The text, the inset of 16 and 32 px of margins.
    const float text = textWidth(canvas.context(), label, "mono", 12.0f);
    // 118 is what a 150 px panel leaves for text: 150 - 16 - 32. The check makes sure the label is
    // really wider, so that the next one can't be met by the minimum width.
    EXPECT_GT(text, 118.0f);
    EXPECT_FLOAT_EQ(menu.openLevels()[0].rect.w, text + 16.0f + 32.0f);
}

TEST_F(PopupMenuTest, NearTheRightAndBottomEdgesThePanelMovesIn) {
    PopupMenu menu({command("a")}, {790, 590}, area);
    layOut(menu);
    const Rect r = menu.openLevels()[0].rect;
    // A margin of 4 px stays free on each side: 800 - 4 = 796 and 600 - 4 = 596.
    EXPECT_FLOAT_EQ(r.x + r.w, 796.0f);
    EXPECT_FLOAT_EQ(r.y + r.h, 596.0f);
    // The same margin holds at the left and top, where -20 and 0 both become 4.
    PopupMenu left({command("a")}, {-20, 0}, area);
    layOut(left);
    EXPECT_FLOAT_EQ(left.openLevels()[0].rect.x, 4.0f);
    EXPECT_FLOAT_EQ(left.openLevels()[0].rect.y, 4.0f);
}

TEST_F(PopupMenuTest, OnlyEnabledCommandsAndCheckEntriesCloseTheMenu) {
    // Only the check entry's action counts here, so runs stays 0 until that entry is clicked.
    int runs = 0;
    MenuItem sub = ofKind(MenuItem::Submenu, "More");
    sub.children.push_back(command("Inner"));
    MenuItem check = ofKind(MenuItem::Check, "Learn");
    check.action = [&] { ++runs; };
    PopupMenu menu(
        {command("Off", false), ofKind(MenuItem::Separator), ofKind(MenuItem::Title, "Host"), sub, check},
        {10, 10}, area);
    layOut(menu);
    const auto& rows = menu.openLevels()[0].rows;
    // Rows 0 to 3 are the disabled command, the separator, the title and the submenu. click()
    // returns whether the menu is to close, so false means it stays open.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(menu.click({rows[i].x + 10, rows[i].y + rows[i].h / 2})) << i;
    }
    EXPECT_FALSE(menu.click({rows[0].x + 10, rows[0].y - 2})); // the margin
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(menu.click({rows[4].x + 10, rows[4].y + 5}));
    EXPECT_EQ(runs, 1);
}

TEST_F(PopupMenuTest, APressOutsideEveryPanelClosesWithoutAction) {
    bool ran = false;
    PopupMenu menu({command("a", true, [&] { ran = true; })}, {10, 10}, area);
    layOut(menu);
    // The result is true although no entry was hit: closing and running an action are separate
    // outcomes.
    EXPECT_TRUE(menu.click({700, 500}));
    EXPECT_FALSE(ran);
}

TEST_F(PopupMenuTest, ASubmenuWithoutRoomOnTheRightOpensToTheLeft) {
    MenuItem sub = ofKind(MenuItem::Submenu, "More");
    sub.children.push_back(command("Inner"));
    // With a width of at least 150 the panel can't start at 700, so it is pushed in until it ends
    // at 796. That leaves no room for a second panel on its right.
    PopupMenu menu({sub}, {700, 100}, area);
    layOut(menu);
    const MenuLevel& first = menu.openLevels()[0];
    const Rect row = first.rows[0];
    // Moving over the entry is enough to open the submenu; no click is needed.
    menu.pointerMoved({row.x + 10, row.y + 5});
    ASSERT_EQ(menu.openLevels().size(), 2u);
    // The new level gets its place only when it is drawn.
    layOut(menu);
    const Rect parent = menu.openLevels()[0].rect;
    const Rect child = menu.openLevels()[1].rect;
    // The child overlaps its parent by 2 px. Its top lies 5 px above the entry, which offsets the
    // panel's top margin and puts its first row level with that entry.
    EXPECT_FLOAT_EQ(child.x + child.w, parent.x + 2.0f);
    EXPECT_FLOAT_EQ(child.y, row.y - 5.0f);
}

TEST_F(PopupMenuTest, LeavingThePanelsClearsOnlyTheDeepestHighlight) {
    MenuItem sub = ofKind(MenuItem::Submenu, "More");
    sub.children.push_back(command("Inner"));
    PopupMenu menu({sub, command("b")}, {10, 10}, area);
    layOut(menu);
    const Rect row = menu.openLevels()[0].rows[0];
    menu.pointerMoved({row.x + 10, row.y + 5});
    layOut(menu);
    const Rect inner = menu.openLevels()[1].rows[0];
    menu.pointerMoved({inner.x + 10, inner.y + 5});
    EXPECT_EQ(menu.openLevels()[1].hover, 0);
    menu.pointerMoved({700, 500});
    // Outside the panels the submenu stays open. The deepest level drops its highlight (-1 means
    // none), while the parent keeps row 0 marked as the entry the submenu belongs to.
    ASSERT_EQ(menu.openLevels().size(), 2u);
    EXPECT_EQ(menu.openLevels()[1].hover, -1);
    EXPECT_EQ(menu.openLevels()[0].hover, 0);
    // Moving to another entry of the first panel closes the submenu.
    const Rect other = menu.openLevels()[0].rows[1];
    menu.pointerMoved({other.x + 10, other.y + 5});
    EXPECT_EQ(menu.openLevels().size(), 1u);
    EXPECT_EQ(menu.openLevels()[0].hover, 1);
}

} // namespace
} // namespace zel::ui
