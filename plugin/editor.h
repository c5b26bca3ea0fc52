#pragma once
#include <cstdint>
#include <memory>

namespace zel {

class Plugin;

// The editor window as the plug-in base sees it. The editor library implements it; the core never
// includes editor headers, so the module's entry file installs the factory.
class Editor {
public:
    virtual ~Editor() = default;

    // Embeds the editor in the host's native window (an X11 window id on Linux).
    virtual bool attach(uintptr_t parent) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Logical size times the zoom, rounded.
    virtual void pixelSize(int& w, int& h) const = 0;
    virtual void constrainSize(int& w, int& h) const = 0;
    virtual bool setSize(int w, int h) = 0;
    virtual void setScale(double zoom) = 0;
    virtual void tick() = 0;
    // A descriptor that turns readable when the window system has input for the editor (the X connection on
    // Linux), for hosts whose event loop watches it; -1 when there is none.
    virtual int eventSource() const { return -1; }
    // Handles the input that has arrived, without counting a tick of the clock.
    virtual void handleEvents() {}
};

using EditorFactory = std::unique_ptr<Editor> (*)(Plugin& plugin, double zoom);

} // namespace zel
