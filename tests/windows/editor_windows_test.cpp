// The module's editor on Windows, opened as a Windows host opens it: a top-level window of the host's own,
// the gui extension with the "win32" API and that window's HWND as parent, the host's timer calls driving the
// frames. The editor's screenshot mode writes the 75th frame, read back here.
#include "support/clap_test_host.h"
#include "support/layout_colours.h"
#include "support/module_host.h"
#include "windows/windows_support.h"

#include <ole2.h>
#include <shlobj.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zel::test {
namespace {

constexpr clap_id kComplexity = 10;
constexpr int kMostTicks = 2000;
// Each turn of the message loop waits at most 50 ms for a message.
constexpr int kMostLoopTurns = 600;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    Rgb at(int x, int y) const {
        const size_t i = 4 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

std::optional<Image> loadPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (data == nullptr)
        return std::nullopt;
    Image image{w, h, std::vector<unsigned char>(data, data + static_cast<size_t>(w) * h * 4)};
    stbi_image_free(data);
    return image;
}

testing::AssertionResult hasColour(const Image& image, double x, double y, Rgb want, int tolerance = 2) {
    const Rgb p = image.at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
        std::abs(p.b - want.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at (" << x << ", " << y << ") found " << p.r << ", " << p.g << ", "
                                       << p.b << " instead of " << want.r << ", " << want.g << ", " << want.b;
}

class WindowsEditorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window.get(), nullptr);
        host.hostRecord().offerTimers = hostTimers;
        ASSERT_TRUE(host.create()) << host.error();
        gui = host.extension<clap_plugin_gui>(CLAP_EXT_GUI);
        timer = host.extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(timer, nullptr);
    }
    void TearDown() override {
        if (open)
            gui->destroy(host.plugin());
    }

    bool openEditor() {
        const clap_plugin* p = host.plugin();
        if (!gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, false) ||
            !gui->create(p, CLAP_WINDOW_API_WIN32, false))
            return false;
        open = true;
        clap_window parent{};
        parent.api = CLAP_WINDOW_API_WIN32;
        parent.win32 = window.get();
        return gui->set_parent(p, &parent) && gui->show(p);
    }

    // Host changes, one per timer call, until the shot is written: an idle editor draws no frames.
    bool driveUntil(const std::filesystem::path& file) {
        for (int tick = 0; tick < kMostTicks; ++tick) {
            host.queueParam(kComplexity, 20.0 + tick % 2);
            host.flushParams();
            timer->on_timer(host.plugin(), TestHost::kTimerId);
            HostWindow::pump();
            if (std::filesystem::exists(file))
                return true;
        }
        return false;
    }

    // Whether the host offers CLAP's timer support.
    bool hostTimers = true;
    WindowsTempFolder folder{L"zel-editor"};
    WideEnv presetsEnv{L"ZEL_PRESETS", folder.path().wstring()};
    HostWindow window;
    ModuleHost host{ZEL_MODULE_PATH};
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_timer_support* timer = nullptr;
    bool open = false;
};

TEST_F(WindowsEditorTest, PrefersWin32AndRefusesOtherApis) {
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(host.plugin(), &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->is_api_supported(host.plugin(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->create(host.plugin(), CLAP_WINDOW_API_WIN32, false));
    open = true;
    clap_window x11{};
    x11.api = CLAP_WINDOW_API_X11;
    x11.x11 = 0x1234;
    EXPECT_FALSE(gui->set_parent(host.plugin(), &x11));
}

TEST_F(WindowsEditorTest, SeventyFifthFrameShotOnAHostWindow) {
    const std::filesystem::path shot = folder.path() / L"shot.png";
    const WideEnv shotEnv{L"ZEL_SHOT", shot.wstring()};
    ASSERT_TRUE(openEditor());
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(gui->get_size(host.plugin(), &w, &h));
    EXPECT_EQ(w, 1120u);
    EXPECT_EQ(h, 640u);
    // The editor's window is a child of the host's.
    const HWND child = GetWindow(window.get(), GW_CHILD);
    ASSERT_NE(child, nullptr);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right - client.left, 1120);
    EXPECT_EQ(client.bottom - client.top, 640);

    ASSERT_TRUE(driveUntil(shot)) << "no shot after " << kMostTicks << " timer calls";
    const std::optional<Image> image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1120);
    EXPECT_EQ(image->height, 640);
    // The same layout points as the Linux editor's shot, at zoom 1.
    EXPECT_TRUE(hasColour(*image, 600, 400, kBackground));
    EXPECT_TRUE(hasColour(*image, 8, 300, kBackground));
    EXPECT_TRUE(hasColour(*image, 1000, 72, kSection));
    EXPECT_TRUE(hasColour(*image, 300, 414, kSection));
    EXPECT_TRUE(hasColour(*image, 1100, 414, kSection));
    EXPECT_TRUE(hasColour(*image, 700, 47, kLine));
    EXPECT_TRUE(hasColour(*image, 62, 481.25, kAccent, 3));
    EXPECT_TRUE(hasColour(*image, 146, 481.25, kLine, 3));
}

// The Linux editor's shot of the same drive, written by its editor tests before this one runs.
std::optional<Image> linuxShot() {
    const char* path = std::getenv("ZEL_LINUX_SHOT");
    return path != nullptr ? loadPng(path) : std::nullopt;
}

// Both editors draw through Mesa's software rasteriser here (wine hands OpenGL to the X server's), from the
// same fonts and the same NanoVG: the pictures agree but for rounding at the edges of anti-aliased shapes.
TEST_F(WindowsEditorTest, SeventyFifthFrameOfTheLayoutMatchesTheLinuxEditor) {
    const std::optional<Image> linux = linuxShot();
    if (!linux)
        GTEST_SKIP() << "no Linux shot (ZEL_LINUX_SHOT names the file the Linux editor tests wrote)";
    const std::filesystem::path shot = folder.path() / L"shot.png";
    const WideEnv shotEnv{L"ZEL_SHOT", shot.wstring()};
    ASSERT_TRUE(openEditor());
    const HWND editor = GetWindow(window.get(), GW_CHILD);
    for (int i = 0; i < 400 && !std::filesystem::exists(shot); ++i) {
        SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(6 + i % 2, 500));
        timer->on_timer(host.plugin(), TestHost::kTimerId);
        HostWindow::pump();
    }
    const std::optional<Image> image = loadPng(shot);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, linux->width);
    ASSERT_EQ(image->height, linux->height);
    size_t differing = 0;
    int largest = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const Rgb a = image->at(x, y);
            const Rgb b = linux->at(x, y);
            const int difference = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            largest = std::max(largest, difference);
            differing += difference > 2 ? 1 : 0;
        }
    }
    const size_t pixels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    std::printf("shot against Linux: %zu of %zu pixels differ by more than 2, largest difference %d\n",
                differing, pixels, largest);
    EXPECT_LE(differing, pixels / 1000);
}

TEST_F(WindowsEditorTest, ShowLeavesTheKeyboardWithTheHost) {
    SetForegroundWindow(window.get());
    SetFocus(window.get());
    ASSERT_EQ(GetFocus(), window.get());
    ASSERT_TRUE(openEditor());
    for (int tick = 0; tick < 5; ++tick) {
        timer->on_timer(host.plugin(), TestHost::kTimerId);
        HostWindow::pump();
    }
    const HWND editor = GetWindow(window.get(), GW_CHILD);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(GetFocus(), window.get());
}

TEST_F(WindowsEditorTest, HostDestroyingItsWindowFirstLeavesTheEditorSafe) {
    ASSERT_TRUE(openEditor());
    for (int tick = 0; tick < 5; ++tick) {
        timer->on_timer(host.plugin(), TestHost::kTimerId);
        HostWindow::pump();
    }
    DestroyWindow(window.get()); // takes the editor's child window along
    for (int tick = 0; tick < 5; ++tick) {
        host.queueParam(kComplexity, 30.0 + tick);
        host.flushParams();
        timer->on_timer(host.plugin(), TestHost::kTimerId);
        HostWindow::pump();
    }
    gui->destroy(host.plugin());
    open = false;
    SUCCEED();
}

// A file list as the shell hands it over: DROPFILES, then wide names, each ended by a zero, and one more
// zero.
HGLOBAL dropFilesHandle(const std::vector<std::wstring>& files, POINT point) {
    size_t characters = 1;
    for (const std::wstring& file : files)
        characters += file.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    header->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& file : files) {
        std::copy(file.begin(), file.end(), names);
        names += file.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

const std::vector<std::wstring> kDroppedFiles{L"C:\\loops\\Caf\u00e9 loop.wav",
                                              L"C:\\presets\\Hard Pump.txt"};

class WindowsEditorDropTest : public WindowsEditorTest {
protected:
    HWND editorWindow() const { return GetWindow(window.get(), GW_CHILD); }

    void tick() {
        timer->on_timer(host.plugin(), TestHost::kTimerId);
        HostWindow::pump();
    }
};

// No widget of this editor takes files: every drop is refused and changes nothing, yet each one reaches the
// editor's View (it redraws once per drop, which is what brings the 75th frame here: an idle editor draws
// nothing).
TEST_F(WindowsEditorDropTest, ShellDropsReachTheEditorAndChangeNothing) {
    const std::filesystem::path shot = folder.path() / L"shot.png";
    const WideEnv shotEnv{L"ZEL_SHOT", shot.wstring()};
    ASSERT_TRUE(openEditor());
    for (int i = 0; i < 40; ++i)
        tick();
    ASSERT_FALSE(std::filesystem::exists(shot));
    const std::optional<std::string> before = host.saveState();
    ASSERT_NE(editorWindow(), nullptr);
    int drops = 0;
    while (!std::filesystem::exists(shot) && drops < 200) {
        SendMessageW(editorWindow(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(dropFilesHandle(kDroppedFiles, POINT{300 + drops % 2, 200})),
                     0);
        ++drops;
        tick();
    }
    EXPECT_TRUE(std::filesystem::exists(shot)) << "the drops drew no frames";
    EXPECT_LE(drops, 75);
    EXPECT_EQ(host.saveState(), before);
}

// The OLE side: the editor's window holds a registered drop target, which refuses a file list as the
// Explorer offers it (a data object with CF_HDROP).
TEST_F(WindowsEditorDropTest, OleDropTargetIsRegisteredAndRefusesFiles) {
    ASSERT_TRUE(openEditor());
    tick();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // The system's own data object for a file list: the clipboard's, holding CF_HDROP.
    ASSERT_TRUE(OpenClipboard(window.get()));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, dropFilesHandle(kDroppedFiles, POINT{0, 0}));
    CloseClipboard();
    IDataObject* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(OleGetClipboard(&data)));
    // RegisterDragDrop keeps the target in this property of the window.
    auto* target = static_cast<IDropTarget*>(GetPropW(editorWindow(), L"OleDropTargetInterface"));
    ASSERT_NE(target, nullptr) << "no OLE drop target on the editor's window";
    RECT rect{};
    GetWindowRect(editorWindow(), &rect);
    const POINTL point{rect.left + 300, rect.top + 200};
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(data, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    data->Release();
    OleUninitialize();
}

// The Depth knob's value box at zoom 1 (a double click opens its text edit).
constexpr int kDepthBoxX = 62;
constexpr int kDepthBoxY = 541;
constexpr clap_id kDepth = 0;

class WindowsEditorPasteTest : public WindowsEditorDropTest {
protected:
    void SetUp() override {
        WindowsEditorDropTest::SetUp();
        ASSERT_TRUE(openEditor());
        tick();
    }

    void click(int x, int y) {
        SendMessageW(editorWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(editorWindow(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // A key as the system delivers it, with Ctrl held or not in the thread's key state.
    void key(WPARAM virtualKey, bool ctrl) {
        BYTE state[256] = {};
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_LCONTROL] = state[VK_CONTROL];
        SetKeyboardState(state);
        const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC);
        SendMessageW(editorWindow(), WM_KEYDOWN, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16));
        SendMessageW(editorWindow(), WM_KEYUP, virtualKey,
                     1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
        BYTE released[256] = {};
        SetKeyboardState(released);
        tick();
    }

    void putOnClipboard(UINT format, HANDLE data) {
        ASSERT_TRUE(OpenClipboard(window.get()));
        EmptyClipboard();
        SetClipboardData(format, data);
        CloseClipboard();
    }

    static HGLOBAL unicodeText(const std::wstring& text) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        auto* characters = static_cast<wchar_t*>(GlobalLock(memory));
        std::copy(text.begin(), text.end(), characters);
        characters[text.size()] = L'\0';
        GlobalUnlock(memory);
        return memory;
    }

    // Ctrl+V in the Depth box's edit, then Return.
    double pasteIntoDepth() {
        click(kDepthBoxX, kDepthBoxY);
        click(kDepthBoxX, kDepthBoxY);
        tick();
        key('V', true);
        key(VK_RETURN, false);
        return host.paramValue(kDepth).value_or(-1.0);
    }
};

TEST_F(WindowsEditorPasteTest, PastedNumberWithALineBreakIsCommittedAsIfTyped) {
    putOnClipboard(CF_UNICODETEXT, unicodeText(L"42\r\n"));
    EXPECT_EQ(pasteIntoDepth(), 42.0);
}

TEST_F(WindowsEditorPasteTest, ClipboardWithoutTextPastesNothing) {
    putOnClipboard(CF_HDROP, dropFilesHandle(kDroppedFiles, POINT{0, 0}));
    EXPECT_EQ(pasteIntoDepth(), 100.0);
}

TEST_F(WindowsEditorPasteTest, NonAsciiTextKeepsOnlyItsPrintableAscii) {
    // UTF-16 to UTF-8, then the typed-text filter: the digits stay, the rest is dropped.
    putOnClipboard(CF_UNICODETEXT, unicodeText(L"\u00bd3\u20ac7"));
    EXPECT_EQ(pasteIntoDepth(), 37.0);
}

// A host without timer support, as a Windows host may be: only its message loop runs.
class WindowsEditorOwnClockTest : public WindowsEditorTest {
protected:
    WindowsEditorOwnClockTest() { hostTimers = false; }
};

TEST_F(WindowsEditorOwnClockTest, EditorDrawsFromItsOwnTimerInTheHostsMessageLoop) {
    const std::filesystem::path shot = folder.path() / L"shot.png";
    const WideEnv shotEnv{L"ZEL_SHOT", shot.wstring()};
    ASSERT_TRUE(openEditor());
    EXPECT_TRUE(host.hostRecord().registeredTimers.empty());
    bool written = false;
    for (int turn = 0; turn < kMostLoopTurns && !written; ++turn) {
        host.queueParam(kComplexity, 20.0 + turn % 2);
        host.flushParams();
        runMessageLoopOnce();
        written = std::filesystem::exists(shot);
    }
    ASSERT_TRUE(written) << "the editor drew no 75 frames from its own clock";
    EXPECT_TRUE(loadPng(shot).has_value());

    // Closed, the editor takes its clock along: the message loop goes on without it.
    gui->destroy(host.plugin());
    open = false;
    for (int turn = 0; turn < 5; ++turn)
        runMessageLoopOnce();
}

} // namespace
} // namespace zel::test
