#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Xlib's types stay out of this header: the plug-in's editor runs inside one of these windows, and only the
// editor code needs to see X.
struct _XDisplay;

namespace zel::host {

// Xlib's default error handler ends the process. A plug-in's editor makes its own X calls on its own
// connection, and a fault there must not take the host down, so while a trap lives every X error is counted
// and otherwise ignored. The handler is process-wide, like Xlib's.
class XErrorTrap final {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    static uint64_t errors();
};

struct WindowSize {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const WindowSize&) const = default;
};

// What the user or the window manager did to the window since it was last asked.
struct WindowEvents {
    bool closeRequested = false; // WM_DELETE_WINDOW, or the window was destroyed
    bool resized = false;
    WindowSize size; // the latest size, when resized
};

// A top-level X11 window that hosts a plug-in's editor as its child, on the host's own X connection.
class TopLevelWindow final {
public:
    // Throws HostError when no X display can be opened.
    TopLevelWindow(const std::string& title, WindowSize size);
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    // The X window id, for clap_window.x11.
    unsigned long id() const { return window_; }
    WindowSize size() const { return size_; }
    // The connection's file descriptor, readable when events arrive.
    int fileDescriptor() const;

    void resize(WindowSize size);
    // A window that the plug-in cannot resize keeps its size under a window manager.
    void setResizable(bool resizable);
    void show();
    void hide();
    // Makes sure the X server has seen every request, so another connection can use the window.
    void sync();

    WindowEvents takeEvents();

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long deleteAtom_ = 0;
    WindowSize size_;
    // Sizes this side asked for whose ConfigureNotify has not come back yet: those are not the user's.
    std::vector<WindowSize> ownResizes_;
    bool destroyed_ = false;
};

} // namespace zel::host
