// The GUI and timer extensions with a stand-in editor installed as the factory.
#include "support/clap_test_host.h"
#include "support/test_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zel::test {
namespace {

// Written by the FakeEditor objects in place of fields of their own, so a test can still read
// counts and sizes after an editor is gone.
struct EditorLog {
    int created = 0;
    int destroyed = 0;
    double createdZoom = 0.0;
    uintptr_t parent = 0;
    int shows = 0;
    int hides = 0;
    int ticks = 0;
    double scale = 0.0;
    int w = 0;
    int h = 0;
    bool acceptSize = true;
};

// Points at the running fixture's log, because makeFakeEditor is a plain function with no access
// to the fixture. It must be set before an editor is created and stay set until the last one is
// destroyed.
EditorLog* gLog = nullptr;

class FakeEditor final : public Editor {
public:
    // Starts at the plug-in's size times the zoom, rounded to whole pixels: 400 x 300 at zoom 1.5
    // gives 600 x 450.
    FakeEditor(Plugin& plugin, double zoom) : plugin(plugin), zoom(zoom) {
        const EditorSize size = plugin.editorSize();
        gLog->w = static_cast<int>(std::lround(size.w * zoom));
        gLog->h = static_cast<int>(std::lround(size.h * zoom));
    }
    ~FakeEditor() override { gLog->destroyed++; }
    bool attach(uintptr_t parent) override {
        gLog->parent = parent;
        return true;
    }
    void show() override { gLog->shows++; }
    void hide() override { gLog->hides++; }
    void pixelSize(int& w, int& h) const override {
        w = gLog->w;
        h = gLog->h;
    }
    // Raises each side to the zoomed minimum and sets no upper bound. The zoom is the one last
    // given to setScale, so the pixel minimum grows and shrinks with it.
    void constrainSize(int& w, int& h) const override {
        const EditorSize minimum = plugin.minimumEditorSize();
        w = std::max(w, static_cast<int>(std::lround(minimum.w * zoom)));
        h = std::max(h, static_cast<int>(std::lround(minimum.h * zoom)));
    }
    bool setSize(int w, int h) override {
        if (!gLog->acceptSize)
            return false;
        gLog->w = w;
        gLog->h = h;
        return true;
    }
    void setScale(double z) override {
        gLog->scale = z;
        zoom = z;
    }
    void tick() override { gLog->ticks++; }

private:
    Plugin& plugin;
    double zoom;
};

std::unique_ptr<Editor> makeFakeEditor(Plugin& plugin, double zoom) {
    gLog->created++;
    gLog->createdZoom = zoom;
    return std::make_unique<FakeEditor>(plugin, zoom);
}

// Drives the plug-in through its CLAP function tables, as a host does. The log and the host are
// declared before the plug-in and so are destroyed after it, which lets it use both while it
// closes.
class GuiTest : public testing::Test {
protected:
    void SetUp() override {
        gLog = &log;
        Plugin::setEditorFactory(makeFakeEditor);
        plugin = std::make_unique<TestProduct>(host.get());
        clap = plugin->clapPlugin();
        gui = static_cast<const clap_plugin_gui*>(clap->get_extension(clap, CLAP_EXT_GUI));
        timer =
            static_cast<const clap_plugin_timer_support*>(clap->get_extension(clap, CLAP_EXT_TIMER_SUPPORT));
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null table.
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(timer, nullptr);
    }
    void TearDown() override {
        // The plug-in goes first: an editor that is still open is destroyed with it, and the
        // editor's destructor writes through gLog.
        plugin.reset();
        Plugin::setEditorFactory(nullptr);
        gLog = nullptr;
    }

    EditorLog log;
    TestHost host;
    std::unique_ptr<TestProduct> plugin;
    const clap_plugin* clap = nullptr;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_timer_support* timer = nullptr;
};

TEST_F(GuiTest, OnlyEmbeddedX11) {
    EXPECT_TRUE(gui->is_api_supported(clap, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(clap, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui->is_api_supported(clap, CLAP_WINDOW_API_WIN32, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(clap, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
}

// With no editor, the calls that need one return false, while show and hide report success and do
// nothing. A timer call is ignored too; the sum at the end would reveal a stray show, hide or
// tick.
TEST_F(GuiTest, CallsBeforeCreate) {
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_FALSE(gui->set_size(clap, 800, 600));
    EXPECT_FALSE(gui->get_size(clap, &w, &h));
    EXPECT_FALSE(gui->adjust_size(clap, &w, &h));
    clap_window window{CLAP_WINDOW_API_X11, {}};
    EXPECT_FALSE(gui->set_parent(clap, &window));
    EXPECT_TRUE(gui->show(clap));
    EXPECT_TRUE(gui->hide(clap));
    EXPECT_FALSE(gui->set_scale(clap, 2.0));
    EXPECT_FALSE(gui->set_transient(clap, &window));
    timer->on_timer(clap, 1);
    EXPECT_EQ(log.shows + log.hides + log.ticks, 0);
}

TEST_F(GuiTest, CreateRegistersTimerAndDestroyUnregisters) {
    // Set before create, so the factory receives 1.5 at once and the first reported size is
    // already the zoomed one, 600 x 450.
    plugin->setZoom(1.5);
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(log.created, 1);
    EXPECT_EQ(log.createdZoom, 1.5);
    ASSERT_EQ(host.registeredTimers.size(), 1u);
    EXPECT_EQ(host.registeredTimers[0], 16u);
    EXPECT_EQ(plugin->face.editorTimer(), 77u);

    timer->on_timer(clap, 12345); // any id ticks the editor
    EXPECT_EQ(log.ticks, 1);

    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(gui->get_size(clap, &w, &h));
    EXPECT_EQ(w, 600u);
    EXPECT_EQ(h, 450u);

    // A record of another window API, or of none, holds no handle the editor can use.
    for (const char* api : {CLAP_WINDOW_API_WIN32, "X11", static_cast<const char*>(nullptr)}) {
        clap_window other{api, {}};
        other.uptr = 0x5678;
        EXPECT_FALSE(gui->set_parent(clap, &other)) << (api != nullptr ? api : "no api");
    }
    // None of the refused windows may have reached attach, so the parent still has its initial 0.
    EXPECT_EQ(log.parent, 0u);
    clap_window window{CLAP_WINDOW_API_X11, {}};
    window.x11 = 0x1234;
    EXPECT_TRUE(gui->set_parent(clap, &window));
    EXPECT_EQ(log.parent, 0x1234u);
    EXPECT_TRUE(gui->show(clap));
    EXPECT_EQ(log.shows, 1);

    gui->destroy(clap);
    EXPECT_EQ(log.destroyed, 1);
    ASSERT_EQ(host.unregisteredTimers.size(), 1u);
    EXPECT_EQ(host.unregisteredTimers[0], 77u);
    EXPECT_EQ(plugin->face.editorTimer(), CLAP_INVALID_ID);
    EXPECT_FALSE(gui->get_size(clap, &w, &h));
}

// A create with no destroy in between closes the first editor and unregisters its timer, so
// neither is left behind. The second editor stays open until TearDown.
TEST_F(GuiTest, SecondCreateReplacesTheEditor) {
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(log.created, 2);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(host.unregisteredTimers.size(), 1u);
}

// Without host timers the id stays invalid, and destroy must then not ask the host to unregister
// anything.
TEST_F(GuiTest, HostWithoutTimersStillGetsAnEditor) {
    host.offerTimers = false;
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(plugin->face.editorTimer(), CLAP_INVALID_ID);
    gui->destroy(clap);
    EXPECT_TRUE(host.unregisteredTimers.empty());
}

TEST_F(GuiTest, ResizingGoesThroughTheEditor) {
    EXPECT_TRUE(gui->can_resize(clap));
    clap_gui_resize_hints hints{};
    ASSERT_TRUE(gui->get_resize_hints(clap, &hints));
    EXPECT_TRUE(hints.can_resize_horizontally);
    EXPECT_TRUE(hints.can_resize_vertically);
    EXPECT_FALSE(hints.preserve_aspect_ratio);

    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    // The minimum width is 200 pixels here, so 10 is raised to 200, while a height of 1000 is
    // above its minimum and passes unchanged.
    uint32_t w = 10;
    uint32_t h = 1000;
    ASSERT_TRUE(gui->adjust_size(clap, &w, &h));
    EXPECT_EQ(w, 200u);
    EXPECT_EQ(h, 1000u);
    EXPECT_TRUE(gui->set_size(clap, 900, 700));
    EXPECT_EQ(log.w, 900);
    log.acceptSize = false;
    EXPECT_FALSE(gui->set_size(clap, 901, 700));

    plugin->resizable = false;
    EXPECT_FALSE(gui->can_resize(clap));
    EXPECT_FALSE(gui->get_resize_hints(clap, &hints));
}

TEST_F(GuiTest, ZoomPassesToTheEditorAndAsksTheHost) {
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    // 9.0 is beyond the largest zoom, so the editor is given 3.0.
    plugin->setZoom(9.0);
    EXPECT_EQ(log.scale, 3.0);
    ASSERT_EQ(host.resizeRequests.size(), 1u);
    // The stand-in keeps its pixel size until told otherwise; the request carries what it reports.
    EXPECT_EQ(host.resizeRequests[0].first, static_cast<uint32_t>(log.w));
}

TEST_F(GuiTest, RequestedSizeIsTakenOnlyWhenTheHostAgrees) {
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    // The size is constrained before the host is asked: 100 becomes 200 in the request itself. The
    // editor takes the size once the host agrees; the refused 500 x 500 below leaves it 200 wide.
    plugin->requestEditorSize(100, 800);
    ASSERT_EQ(host.resizeRequests.size(), 1u);
    EXPECT_EQ(host.resizeRequests[0], std::make_pair(200u, 800u));
    EXPECT_EQ(log.w, 200);
    EXPECT_EQ(log.h, 800);
    host.agreeToResize = false;
    plugin->requestEditorSize(500, 500);
    EXPECT_EQ(log.w, 200);
}

// No gui->destroy is called, so destroying the plug-in must itself close the editor and unregister
// the timer. The unique_ptr then lets go of its pointer, or TearDown would delete the plug-in a
// second time.
TEST_F(GuiTest, DestroyingThePluginClosesAnOpenEditor) {
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    clap->destroy(clap);
    (void)plugin.release(); // the callback deleted it
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(host.unregisteredTimers.size(), 1u);
}

} // namespace
} // namespace zel::test
