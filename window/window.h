#pragma once
#include "plugin/editor.h"
#include "plugin/plugin_types.h"
#include "plugin/theme.h"
#include "presets/widgets/browser_state.h"
#include "ui/geometry.h"
#include "ui/view.h"
#include "window/drop_support.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <pugl/pugl.h>
}

struct NVGcontext;

namespace zel {
class Plugin;
}

namespace zel::ui {

// The plug-in's editor: an OpenGL child window in the host's window, drawn with NanoVG and run by the host's
// timer. It owns the View with all widgets, turns pugl's input into View calls in logical pixels, decides
// when a frame is drawn and keeps the device-pixel size in step with the zoom and the size the host grants.
// Main thread only.
class Window final : public zel::Editor {
public:
    Window(Plugin& plugin, double zoom);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool attach(uintptr_t parent) override;
    void show() override;
    void hide() override;
    void pixelSize(int& w, int& h) const override;
    // At least the minimum, at most kMaxEditorPixels and what the GL implementation can draw per side.
    void constrainSize(int& w, int& h) const override;
    bool setSize(int w, int h) override;
    void setScale(double zoom) override;
    void tick() override;
    int eventSource() const override;
    void handleEvents() override;
    // File drops on the editor, offered to the widgets under the pointer (none of this editor's takes files).
    // On X11 pugl speaks no drag protocol, so the window advertises none and the desktop refuses every drag
    // over it; on Windows OLE and the shell's WM_DROPFILES bring them.
    void acceptFiles();

    // The screenshot mode.
    void saveScreenshot(const char* path) const;
    void exportLogo(const char* prefix) const;

private:
    static PuglStatus onEvent(PuglView* puglView, const PuglEvent* event);
    void handleEvent(const PuglEvent& event);
    void buildWidgets();
    bool frameWanted() const;
    bool paramsChanged() const;
    bool shownStateChanged();
    void drawFrame();
    void countFrame(double now);
    void pace(double drawStart);
    void drawGrip() const;
    void realizeContext();
    void unrealizeContext();
    void checkFocus();
    void focusLost();
    void handFocusBack();
    void grabFocus();
    void buttonPress(const PuglButtonEvent& event);
    void buttonRelease(const PuglButtonEvent& event);
    void motion(const PuglMotionEvent& event);
    void keyPress(const PuglKeyEvent& event);
    void paste();
    void forgetEndedPaste();
    void pasteOffered(const PuglDataOfferEvent& offer);
    void pasteArrived(const PuglDataEvent& data);
    Point logical(double x, double y) const;
    bool inGrip(Point p) const;
    int largestSide() const;
    // Takes the window system's events; false when the host's window has gone and nothing may be drawn.
    bool pumpEvents();
    void* nativeWorld() const;
    uintptr_t nativeView() const;

    // The screenshot mode's steps inside a frame.
    void logoStep();
    void afterFrameShots();
    void conditionShot(bool condition, int32_t& counter, const char* variable) const;
    void eventShot(int32_t& counter, const char* variable, int32_t secondAt) const;
    void printStatistics() const;

    Plugin& plugin;
    View view;
    double scale;
    PuglWorld* puglWorld = nullptr;
    PuglView* puglView = nullptr;
    NVGcontext* vg = nullptr;
    NVGcontext* vgPlain = nullptr; // strokes without the stencil pass, for the widgets that allow it
    bool realized = false;
    int glLargestSide = 0; // device pixels per side the GL implementation draws; 0 until the context is made
    bool dirty = true;
    std::vector<double> paramSnapshot;
    // What the static layer was last drawn with, besides the parameters.
    std::string shownPreset;
    bool shownAB = false;
    const Theme* shownTheme = nullptr;
    DisplaySettings shownDisplay;
    int32_t builtRevision = 0;
    double lastFrameTime = 0.0;
    double secondStart = 0.0;
    int32_t framesThisSecond = 0;
    int32_t busiestSecond = 0;
    double frameSeconds = 0.0;
    bool frameSecondsValid = false;
    int32_t ticksPerFrame = 1;
    int32_t frameCount = 0;
    uint32_t tickCount = 0;
    double lastPressTime = -1.0; // the X server's time of the last first press, in seconds
    Point lastPressPoint;
    bool resizing = false;
    Point resizeOffset;
    bool focusTaken = false;
    BrowserState browser;
    // The edited widget that asked for the clipboard's text, until the text arrives; an answer that comes
    // after its edit has ended is dropped rather than typed into another edit.
    const Widget* pasteTarget = nullptr;

    // X11 tells an embedded view nothing about its focus or about the host destroying its window, so the
    // window asks: whether it held the focus at the last tick, the host's window it lives in, whether a
    // posted redisplay is still on its way, and whether the native window is gone.
    bool hadFocus = false;
    uintptr_t parentWindow = 0;
    bool redisplayPosted = false;
    bool windowLost = false;

    // Screenshot mode.
    std::optional<std::string> framesDir;
    bool logoDone = false;
    int32_t menuFrames = 0;
    int32_t helpFrames = 0;
    int32_t editFrames = 0;
    int32_t browserFrames = 0;
    int32_t resizedFrames = -1;
    int32_t layoutFrames = -1;
    int32_t dropFrames = -1;

    // Set up by acceptFiles; torn down first in the destructor, while the native window still exists.
    std::unique_ptr<DropSupport> dropSupport;
};

} // namespace zel::ui
