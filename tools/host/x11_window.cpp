/*
 * Runs a top-level X11 window over its own display connection and counts X errors while a trap is
 * alive. Requests go out through the window's methods; what comes back is drained by takeEvents,
 * which folds all pending events into one summary. resize records each size it asks for, and
 * takeEvents uses that list to tell the host's own resizes from outside ones.
 */
#include "tools/host/x11_window.h"

#include "tools/host/host_error.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>

namespace zel::host {

namespace {

std::atomic<uint64_t> gErrors{0};
XErrorHandler gPreviousHandler = nullptr;
// Traps may nest: only the first installs the handler and only the last to go puts the previous
// one back.
int gTraps = 0;

// Xlib ignores the return value; returning at all is what keeps the process running.
int countError(Display*, XErrorEvent*) noexcept {
    gErrors.fetch_add(1);
    return 0;
}

// X sizes are 16-bit on the wire; a plug-in's wish beyond that cannot be a window.
constexpr uint32_t kMaxSide = 32767;

// X refuses windows with a zero side, so 0 becomes 1; 40000 becomes 32767.
uint32_t side(uint32_t value) {
    return value < 1 ? 1 : value > kMaxSide ? kMaxSide : value;
}

} // namespace

XErrorTrap::XErrorTrap() {
    if (gTraps++ == 0) {
        gPreviousHandler = XSetErrorHandler(&countError);
    }
}

XErrorTrap::~XErrorTrap() {
    if (--gTraps == 0) {
        XSetErrorHandler(gPreviousHandler);
    }
}

uint64_t XErrorTrap::errors() {
    return gErrors.load();
}

TopLevelWindow::TopLevelWindow(const std::string& title, WindowSize size)
    : size_{side(size.width), side(size.height)} {
    // The plug-in's editor opens its own connection from another library; Xlib must be ready for threads.
    XInitThreads();
    display_ = XOpenDisplay(nullptr);
    // Throwing here skips the destructor, which is fine as nothing has been acquired yet.
    if (!display_) {
        throw HostError("cannot open the X display (is DISPLAY set?)");
    }
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, size_.width, size_.height, 0,
                                  BlackPixel(display_, screen), BlackPixel(display_, screen));
    XStoreName(display_, window_, title.c_str());
    // Asks for ConfigureNotify and DestroyNotify, which takeEvents depends on.
    XSelectInput(display_, window_, StructureNotifyMask);
    deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    Atom protocols = deleteAtom_;
    // With this protocol set, a window manager's close button sends a ClientMessage instead of
    // cutting the connection.
    XSetWMProtocols(display_, window_, &protocols, 1);
    sync();
}

TopLevelWindow::~TopLevelWindow() {
    // After a DestroyNotify the id is no longer valid, and destroying it again would raise an X
    // error.
    if (!destroyed_) {
        XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
}

int TopLevelWindow::fileDescriptor() const {
    return ConnectionNumber(display_);
}

void TopLevelWindow::resize(WindowSize size) {
    size_ = {side(size.width), side(size.height)};
    // Recorded before the request goes out, so the matching ConfigureNotify is not reported as a
    // user's resize.
    ownResizes_.push_back(size_);
    XResizeWindow(display_, window_, size_.width, size_.height);
    XFlush(display_);
}

void TopLevelWindow::setResizable(bool resizable) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) {
        return;
    }
    if (!resizable) {
        // Equal minimum and maximum sizes pin the window at its current size. When resizable, the
        // flags stay zero, which lifts the limits.
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = static_cast<int>(size_.width);
        hints->min_height = hints->max_height = static_cast<int>(size_.height);
    }
    XSetWMNormalHints(display_, window_, hints);
    XFree(hints);
}

void TopLevelWindow::show() {
    XMapRaised(display_, window_);
    XFlush(display_);
}

void TopLevelWindow::hide() {
    XUnmapWindow(display_, window_);
    XFlush(display_);
}

void TopLevelWindow::sync() {
    XSync(display_, False);
}

WindowEvents TopLevelWindow::takeEvents() {
    WindowEvents events;
    // XNextEvent blocks on an empty queue, so XPending is asked before each read.
    while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom_) {
            events.closeRequested = true;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            destroyed_ = true;
            events.closeRequested = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == window_) {
            const WindowSize size{static_cast<uint32_t>(event.xconfigure.width),
                                  static_cast<uint32_t>(event.xconfigure.height)};
            const auto own = std::find(ownResizes_.begin(), ownResizes_.end(), size);
            if (own != ownResizes_.end()) {
                // The server handles requests in order, so a match settles the earlier ones too:
                // after asking for 400x300 and then 500x400, a report of 500x400 drops both.
                ownResizes_.erase(ownResizes_.begin(), own + 1);
            } else if (size != size_) {
                // Moving the window also sends ConfigureNotify, so only a changed size counts.
                // Several changes in one call leave the last one in the result.
                size_ = size;
                events.resized = true;
                events.size = size;
            }
        }
    }
    return events;
}

} // namespace zel::host
