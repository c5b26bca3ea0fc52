// The VST3 face's editor on Windows: IPlugView attached to a host's HWND, its clock a timer of the module's
// own in the host's message loop (a Windows host offers a VST3 view no run loop).
#include "pluginterfaces/gui/iplugview.h"
#include "vst3/vst3_test_host.h"
#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zel::test {
namespace {

using namespace Steinberg;

// Bounds the wait for the picture: a turn waits at most 50 ms for a message, so 600 turns wait
// about 30 seconds at the longest.
constexpr int kMostLoopTurns = 600;

// The host's frame around the view: it agrees to every size.
class HostFrame final : public IPlugFrame {
public:
    // Answers from inside the view's own request by calling onSize at once; the host's window
    // itself keeps its size.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        return view->onSize(newSize) == kResultOk ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
        if (object == nullptr)
            return kInvalidArgument;
        *object = nullptr;
        // Only these two interfaces are answered; for others the pointer stays null, as cleared
        // above.
        if (!FUnknownPrivate::iidEqual(iid, FUnknown_iid) && !FUnknownPrivate::iidEqual(iid, IPlugFrame_iid))
            return kNoInterface;
        *object = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // The counts are constant because the frame is a member of the fixture: release() must not
    // delete it, and it outlives the view, which TearDown releases first.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class WindowsVst3ViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window.get(), nullptr);
        ASSERT_TRUE(host.create()) << host.error();
        view = host.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
    }
    // Runs even when SetUp failed halfway, hence the null check. The view is released here, while
    // the host, the frame and the window still exist.
    void TearDown() override {
        if (view != nullptr)
            view->release();
    }

    // The editor is found as the first child of the host's window; null means that nothing is
    // attached.
    HWND editorWindow() const { return GetWindow(window.get(), GW_CHILD); }

    WindowsTempFolder folder{L"zel-vst3-view"};
    WideEnv presetsEnv{L"ZEL_PRESETS", folder.path().wstring()};
    HostWindow window;
    Vst3Host host{ZEL_VST3_MODULE_PATH};
    HostFrame frame;
    IPlugView* view = nullptr;
};

TEST_F(WindowsVst3ViewTest, TakesAnHwndOnly) {
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
    // First a valid window with the wrong type, then the right type with no window. Neither
    // refusal may leave a child window behind.
    EXPECT_EQ(view->attached(window.get(), kPlatformTypeX11EmbedWindowID), kInvalidArgument);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeHWND), kInvalidArgument);
    EXPECT_EQ(editorWindow(), nullptr);
}

TEST_F(WindowsVst3ViewTest, DrawsInTheHostsWindowFromTheMessageLoopAndLeavesWithRemoved) {
    const std::filesystem::path shot = folder.path() / L"shot.png";
    // Set before attached(), so that the variable is already in place when the editor starts.
    const WideEnv shotEnv{L"ZEL_SHOT", shot.wstring()};
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(view->attached(window.get(), kPlatformTypeHWND), kResultOk);
    const HWND editor = editorWindow();
    ASSERT_NE(editor, nullptr);
    ViewRect rect{};
    ASSERT_EQ(view->getSize(&rect), kResultOk);
    RECT client{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, rect.getWidth());
    EXPECT_EQ(client.bottom, rect.getHeight());

    // Pointer moves ask for frames; only the module's own timer turns them into drawn frames.
    bool written = false;
    for (int turn = 0; turn < kMostLoopTurns && !written; ++turn) {
        // The x position alternates between 6 and 7, so that each message is a real move and not a
        // repeat of the last position.
        SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(6 + turn % 2, 500));
        runMessageLoopOnce();
        written = std::filesystem::exists(shot);
    }
    EXPECT_TRUE(written) << "the editor drew no 75 frames";

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(IsWindow(editor));
    // Turns the loop after the window is gone, so that a timer left running or a message still
    // queued would show up here.
    for (int turn = 0; turn < 3; ++turn)
        runMessageLoopOnce();
}

} // namespace
} // namespace zel::test
