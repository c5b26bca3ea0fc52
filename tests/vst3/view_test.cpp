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
    std::vector<std::pair<int32, int32>> resizes;
    bool agree = true;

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

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override {
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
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
        else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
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

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty()) << "the clock stops with the editor";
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

// A turn of the Smooth knob's wheel is one edit, reported as the format asks: begin, the value, end.
TEST_F(ViewTest, EditorEditsReachTheComponentHandler) {
    openEditor();
    frame.tick(3);
    XTestFakeMotionEvent(display, -1, 230, 503, CurrentTime);
    XSync(display, False);
    frame.tick(2);
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    XSync(display, False);
    frame.tick(3);
    std::vector<HandlerCall> edits;
    for (const HandlerCall& call : host.handler.calls)
        if (call.kind == HandlerCall::Begin || call.kind == HandlerCall::Perform ||
            call.kind == HandlerCall::End)
            edits.push_back(call);
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, HandlerCall::Begin);
    EXPECT_EQ(edits.back().kind, HandlerCall::End);
    for (const HandlerCall& call : edits)
        EXPECT_EQ(call.id, kSmooth);
    const HandlerCall& last = edits[edits.size() - 2];
    ASSERT_EQ(last.kind, HandlerCall::Perform);
    EXPECT_DOUBLE_EQ(last.value, host.controller->getParamNormalized(kSmooth));
    EXPECT_NE(last.value, 0.0);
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
