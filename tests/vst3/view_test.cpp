// The editor opened as a Linux VST3 host opens it: IPlugView embedded in an X11 window of the host, its
// clock the host's run loop, its edits reported to the component handler. Runs on an Xvfb server of its own.
#include "pluginterfaces/gui/iplugview.h"
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace zel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kSmooth = 2;

// The host's frame around the view, with its run loop: timers fire when the test says so.
class HostFrame final : public IPlugFrame, public Linux::IRunLoop {
public:
    struct Timer {
        Linux::ITimerHandler* handler;
        uint64 ms;
    };
    std::vector<Timer> timers;
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> watched;
    std::vector<std::pair<int32, int32>> resizes;
    bool agree = true;
    bool offerRunLoop = true;

    // What a host's loop does when a watched descriptor turns readable.
    void deliverEvents() {
        const auto now = watched;
        for (const auto& [handler, fd] : now)
            handler->onFDIsSet(fd);
    }

    void tick(int n) {
        for (int i = 0; i < n; ++i) {
            const std::vector<Timer> now = timers;
            for (const Timer& t : now)
                t.handler->onTimer();
        }
    }

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        resizes.emplace_back(newSize->getWidth(), newSize->getHeight());
        if (!agree)
            return kResultFalse;
        return view->onSize(newSize) == kResultOk ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override {
        if (handler == nullptr || fd < 0)
            return kInvalidArgument;
        watched.emplace_back(handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        const auto gone =
            std::remove_if(watched.begin(), watched.end(), [&](const auto& w) { return w.first == handler; });
        if (gone == watched.end())
            return kInvalidArgument;
        watched.erase(gone, watched.end());
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        if (handler == nullptr)
            return kInvalidArgument;
        timers.push_back({handler, ms});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        const auto gone = std::remove_if(timers.begin(), timers.end(),
                                         [&](const Timer& t) { return t.handler == handler; });
        if (gone == timers.end())
            return kInvalidArgument;
        timers.erase(gone, timers.end());
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
        if (object == nullptr)
            return kInvalidArgument;
        *object = nullptr;
        if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame_iid))
            *object = static_cast<IPlugFrame*>(this);
        else if (offerRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
            *object = static_cast<Linux::IRunLoop*>(this);
        else
            return kNoInterface;
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class ViewTest : public testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1400, 800, 0, 0, 0);
        XMapWindow(display, parent);
        // The pointer starts outside the editor, so that nothing but the test moves it in.
        XTestFakeMotionEvent(display, -1, 1500, 900, CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(host.create()) << host.error();
        view = host.controller->createView(ViewType::kEditor);
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override {
        if (view != nullptr)
            view->release();
        if (display != nullptr) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    void* parentHandle() const { return reinterpret_cast<void*>(parent); }

    ViewRect size() {
        ViewRect rect{};
        EXPECT_EQ(view->getSize(&rect), kResultOk);
        return rect;
    }

    void openEditor() {
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    }

    size_t childWindows() {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XSync(display, False);
        if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        return count;
    }

    Vst3Host host{ZEL_VST3_MODULE_PATH};
    HostFrame frame;
    IPlugView* view = nullptr;
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(ViewTest, OpensInTheHostsWindowAndRunsOnItsClock) {
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(host.controller->createView(ViewType::kEditor), nullptr) << "one editor at a time";
    const ViewRect before = size();
    EXPECT_EQ(before.getWidth(), 1120);
    EXPECT_EQ(before.getHeight(), 640);

    openEditor();
    ASSERT_EQ(frame.timers.size(), 1u);
    EXPECT_EQ(frame.timers[0].ms, 16u);
    EXPECT_EQ(childWindows(), 1u);
    frame.tick(5);
    EXPECT_EQ(size().getWidth(), 1120);

    ASSERT_EQ(frame.watched.size(), 1u) << "the X connection is watched";
    EXPECT_GE(frame.watched[0].second, 0);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty()) << "the clock stops with the editor";
    EXPECT_TRUE(frame.watched.empty());
    EXPECT_EQ(childWindows(), 0u);
    EXPECT_EQ(view->removed(), kResultFalse);
    // Opened again in the same view, as hosts do when a window is shown again.
    ASSERT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(frame.timers.size(), 1u);
    EXPECT_EQ(view->removed(), kResultOk);
}

// The editor draws: the window writes its screenshot at its 75th frame, and the picture is not blank.
TEST_F(ViewTest, DrawsTheEditor) {
    const std::string shot =
        (std::filesystem::temp_directory_path() / ("zel-vst3-view-" + std::to_string(::getpid()) + ".png"))
            .string();
    std::filesystem::remove(shot);
    setenv("ZEL_SHOT", shot.c_str(), 1);
    openEditor();
    // The editor draws when something changes: a pointer that moves over it.
    for (int i = 0; i < 80; ++i) {
        XTestFakeMotionEvent(display, -1, 6 + i % 2, 500, CurrentTime);
        XSync(display, False);
        frame.tick(2);
    }
    unsetenv("ZEL_SHOT");
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "no screenshot at " << shot;
    EXPECT_EQ(w, 1120);
    EXPECT_EQ(h, 640);
    size_t differing = 0;
    for (int i = 1; i < w * h; ++i)
        differing += std::memcmp(pixels + 4 * i, pixels, 3) != 0 ? 1 : 0;
    stbi_image_free(pixels);
    std::filesystem::remove(shot);
    EXPECT_GT(differing, static_cast<size_t>(w * h / 10));
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(ViewTest, SizesFollowTheCoresConstraints) {
    EXPECT_EQ(view->canResize(), kResultTrue);
    ViewRect tiny(0, 0, 100, 100);
    ASSERT_EQ(view->checkSizeConstraint(&tiny), kResultTrue);
    EXPECT_EQ(tiny.getWidth(), 1120) << "not below the smallest size";
    EXPECT_EQ(tiny.getHeight(), 560);

    openEditor();
    frame.tick(2);
    ViewRect small(0, 0, 300, 200);
    ASSERT_EQ(view->checkSizeConstraint(&small), kResultTrue);
    EXPECT_GE(small.getWidth(), 1120);
    EXPECT_GE(small.getHeight(), 560);
    ViewRect larger(0, 0, 1300, 700);
    ASSERT_EQ(view->checkSizeConstraint(&larger), kResultTrue);
    ASSERT_EQ(view->onSize(&larger), kResultOk);
    frame.tick(2);
    EXPECT_EQ(size().getWidth(), larger.getWidth());
    EXPECT_EQ(size().getHeight(), larger.getHeight());
    EXPECT_EQ(view->removed(), kResultOk);
}

// The edits the editor reported to the component handler, in order.
std::vector<HandlerCall> editsOf(const ComponentHandler& handler) {
    std::vector<HandlerCall> edits;
    for (const HandlerCall& call : handler.calls)
        if (call.kind == HandlerCall::Begin || call.kind == HandlerCall::Perform ||
            call.kind == HandlerCall::End)
            edits.push_back(call);
    return edits;
}

// A turn of the Smooth knob's wheel is one edit, reported as the format asks: begin, the value, end. With
// `byEvents` the editor takes the input when the host says its connection is readable, before any tick.
void turnSmoothKnob(Display* display, HostFrame& frame, bool byEvents) {
    XTestFakeMotionEvent(display, -1, 230, 503, CurrentTime);
    XSync(display, False);
    frame.tick(2);
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    XSync(display, False);
    if (byEvents)
        frame.deliverEvents();
    else
        frame.tick(3);
}

void expectOneSmoothEdit(Vst3Host& host) {
    const std::vector<HandlerCall> edits = editsOf(host.handler);
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, HandlerCall::Begin);
    EXPECT_EQ(edits.back().kind, HandlerCall::End);
    for (const HandlerCall& call : edits)
        EXPECT_EQ(call.id, kSmooth);
    const HandlerCall& last = edits[edits.size() - 2];
    ASSERT_EQ(last.kind, HandlerCall::Perform);
    EXPECT_DOUBLE_EQ(last.value, host.controller->getParamNormalized(kSmooth));
    EXPECT_NE(last.value, 0.0);
    // The session has unsaved work now: the host hears of it through IComponentHandler2.
    EXPECT_TRUE(
        std::any_of(host.handler.calls.begin(), host.handler.calls.end(), [](const HandlerCall& call) {
            return call.kind == HandlerCall::Dirty && call.value == 1.0;
        }));
}

TEST_F(ViewTest, EditorEditsReachTheComponentHandler) {
    openEditor();
    frame.tick(3);
    turnSmoothKnob(display, frame, false);
    expectOneSmoothEdit(host);
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(ViewTest, InputIsTakenWhenTheHostReportsTheConnectionReadable) {
    openEditor();
    frame.tick(3);
    ASSERT_EQ(frame.watched.size(), 1u);
    turnSmoothKnob(display, frame, true);
    expectOneSmoothEdit(host);
    EXPECT_EQ(view->removed(), kResultOk);
}

// The parameter menu holds the host's own entries for the parameter, read from the context menu the host
// builds for it; choosing one runs the host's action, and the menu is let go when the editor's menu closes.
TEST_F(ViewTest, ParameterMenuCarriesTheHostsEntries) {
    host.handler.offerMenus = true;
    const std::string shot =
        (std::filesystem::temp_directory_path() / ("zel-vst3-menu-" + std::to_string(::getpid()) + ".png"))
            .string();
    setenv("ZEL_SHOT_MENU", shot.c_str(), 1);
    openEditor();
    frame.tick(3);
    XTestFakeMotionEvent(display, -1, 62, 503, CurrentTime);
    XSync(display, False);
    frame.tick(2);
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    XSync(display, False);
    for (int i = 0; i < 6; ++i) {
        XTestFakeMotionEvent(display, -1, 63 + i % 2, 504, CurrentTime);
        XSync(display, False);
        frame.tick(2);
    }
    unsetenv("ZEL_SHOT_MENU");
    std::filesystem::remove(shot);
    EXPECT_EQ(host.handler.menuRequests, std::vector<ParamID>{0}) << "the Depth knob's menu";
    EXPECT_EQ(host.handler.menusAlive, 1);

    // The menu opens under the pointer: "Reset to 100 %", then the host's "Automate Depth" and "Learn MIDI".
    XTestFakeMotionEvent(display, -1, 143, 556, CurrentTime);
    XSync(display, False);
    frame.tick(2);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    frame.tick(2);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    frame.tick(3);
    EXPECT_EQ(host.handler.executedTags, std::vector<int32>{1}) << "Automate Depth";
    EXPECT_EQ(host.handler.menusAlive, 0) << "the host's menu is released with the editor's";
    EXPECT_EQ(view->removed(), kResultOk);
}

// The editor's own zoom asks the host for a new size through IPlugFrame::resizeView, and takes the size the
// host grants.
TEST_F(ViewTest, EditorResizesThroughTheHostsFrame) {
    openEditor();
    frame.tick(3);
    // The header's zoom key, "100 %", steps to the next zoom on a click.
    XTestFakeMotionEvent(display, -1, 1076, 22, CurrentTime);
    XSync(display, False);
    frame.tick(2);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    frame.tick(2);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    frame.tick(3);
    ASSERT_EQ(frame.resizes.size(), 1u);
    const auto [width, height] = frame.resizes[0];
    EXPECT_GT(width, 1120);
    EXPECT_EQ(width * 640, height * 1120) << "the same shape, zoomed";
    EXPECT_EQ(size().getWidth(), width);
    EXPECT_EQ(size().getHeight(), height);
    EXPECT_EQ(view->removed(), kResultOk);
}

// A host that ends the plug-in while its editor is open: the window goes with it, and the view's own calls
// afterwards are harmless.
TEST_F(ViewTest, TerminateWhileOpenClosesTheEditor) {
    openEditor();
    frame.tick(2);
    ASSERT_EQ(childWindows(), 1u);
    EXPECT_EQ(host.component->terminate(), kResultOk);
    EXPECT_EQ(childWindows(), 0u);
    EXPECT_TRUE(frame.timers.empty());
    frame.tick(2);
    EXPECT_EQ(size().getWidth(), 1120);
    view->removed();
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
}

// Where the frame has no run loop, the host's application object may have it; with neither, the editor
// still opens, though nothing drives it.
TEST_F(ViewTest, RunLoopFromTheApplicationOrNone) {
    frame.offerRunLoop = false;
    host.application.offer(Linux::IRunLoop_iid, static_cast<Linux::IRunLoop*>(&frame));
    openEditor();
    EXPECT_EQ(frame.timers.size(), 1u);
    frame.tick(2);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());

    host.application.offer(nullptr, nullptr);
    ASSERT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(childWindows(), 1u);
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(ViewTest, BadCallsFail) {
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
    EXPECT_EQ(view->attached(parentHandle(), kPlatformTypeHWND), kInvalidArgument);
    EXPECT_EQ(view->attached(parentHandle(), nullptr), kInvalidArgument);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
    EXPECT_EQ(view->removed(), kResultFalse);
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(IEditController_iid, &found), kNoInterface);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(childWindows(), 0u);
}

// A host may let go of the plug-in before the view, or close the view without removing it first.
TEST_F(ViewTest, ViewKeepsThePlugInAliveAndClosesItsWindowWhenReleased) {
    openEditor();
    frame.tick(2);
    ASSERT_EQ(childWindows(), 1u);
    view->release();
    view = nullptr;
    EXPECT_EQ(childWindows(), 0u);
    EXPECT_TRUE(frame.timers.empty());
    // A new view can open now that the old one is gone.
    view = host.controller->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    openEditor();
    frame.tick(2);
    EXPECT_EQ(view->removed(), kResultOk);
}

} // namespace
} // namespace zel::test
