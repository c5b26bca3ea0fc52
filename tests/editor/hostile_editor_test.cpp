// The real editor in hosts that misbehave: a parent window that is gone, calls in the wrong order, and a
// host that destroys the editor from inside the callbacks the editor's own clicks lead to. Nothing may
// crash or touch freed memory (these run under AddressSanitizer too).
#include "editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zel::test {
namespace {

constexpr uint32_t kPattern = 6;

clap_window x11Window(unsigned long id) {
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = id;
    return window;
}

using HostileEditorTest = EditorTest;

TEST_F(HostileEditorTest, CreateRefusesAnotherApiNoApiAndFloating) {
    const clap_plugin_gui* gui = host().gui();
    const clap_plugin* plugin = host().plugin();
    EXPECT_FALSE(gui->create(plugin, "win32", false));
    EXPECT_FALSE(gui->create(plugin, nullptr, false));
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, true));
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_FALSE(gui->get_size(plugin, &w, &h)) << "no editor was made";
    EXPECT_TRUE(host().openEditor());
}

TEST_F(HostileEditorTest, ParentThatIsGoneOrNeverWasIsRefused) {
    const clap_plugin_gui* gui = host().gui();
    const clap_plugin* plugin = host().plugin();
    const unsigned long gone = host().parentWindow();
    host().destroyParent();
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    const clap_window goneWindow = x11Window(gone);
    EXPECT_FALSE(gui->set_parent(plugin, &goneWindow));
    // An id far past anything this server has handed out.
    const clap_window bogus = x11Window(0x1ffffff0ul);
    EXPECT_FALSE(gui->set_parent(plugin, &bogus));
    const clap_window none = x11Window(0);
    EXPECT_FALSE(gui->set_parent(plugin, &none));
    EXPECT_FALSE(gui->set_parent(plugin, nullptr));
    host().tick(2);
    gui->destroy(plugin);
}

TEST_F(HostileEditorTest, ASecondParentIsRefusedAndTheEditorStillDraws) {
    ASSERT_TRUE(host().openEditor());
    host().tick(2);
    const clap_window again = x11Window(host().parentWindow());
    EXPECT_FALSE(host().gui()->set_parent(host().plugin(), &again));
    // Still the working editor: a click on Copy still selects the next pattern.
    host().setParam(kPattern, 2.0);
    host().tick(2);
    host().click(572, 106);
    EXPECT_DOUBLE_EQ(host().param(kPattern), 3.0);
}

// What the user does, and the host callback it leads to, in which the host destroys the editor.
struct Strike {
    const char* callback;
    void (*act)(EditorHost& host);
};

void clickCopy(EditorHost& host) {
    host.click(572, 106); // Copy: a gesture on the pattern, then a changed state
}

void clickZoom(EditorHost& host) {
    host.click(1076, 24);
}

void rightClickDepth(EditorHost& host) {
    host.press(62, 503, 3);
    host.movePointer(62, 503);
    host.release(3);
}

void undoCopy(EditorHost& host) {
    host.click(572, 106);
    host.tick(2);
    host.key("z", true);
}

class DestroyedInsideTest : public EditorTest, public ::testing::WithParamInterface<Strike> {};

TEST_P(DestroyedInsideTest, TheEditorGoesSafelyAndOpensAgain) {
    ASSERT_TRUE(host().openEditor());
    host().hostRecord.offerMenu = true;
    host().tick(2);
    bool struck = false;
    const std::string wanted = GetParam().callback;
    host().hostRecord.during = [&](std::string_view callback) {
        if (!struck && callback == wanted) {
            struck = true;
            host().closeEditor();
        }
    };
    GetParam().act(host());
    host().tick(3);
    ASSERT_TRUE(struck) << "never reached " << wanted;
    host().hostRecord.during = nullptr;
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_FALSE(host().gui()->get_size(host().plugin(), &w, &h));

    // A new editor works as before (at the zoom the clicks are placed for).
    ASSERT_TRUE(host().loadState(host().saveState() + "ui.zoom=1\n"));
    ASSERT_TRUE(host().openEditor());
    host().tick(2);
    host().setParam(kPattern, 4.0);
    host().tick(2);
    host().click(572, 106);
    EXPECT_DOUBLE_EQ(host().param(kPattern), 5.0);
}

INSTANTIATE_TEST_SUITE_P(EachCallback, DestroyedInsideTest,
                         ::testing::Values(Strike{"request_flush", clickCopy},
                                           Strike{"mark_dirty", clickCopy},
                                           Strike{"request_resize", clickZoom},
                                           Strike{"menu_populate", rightClickDepth},
                                           Strike{"rescan", undoCopy}),
                         [](const auto& info) { return std::string(info.param.callback); });

} // namespace
} // namespace zel::test
